#pragma once

#include "model/workspace/Workspace.h"
#include "learning/GettingStarted.h"
#include "records/MeetingRecord.h"

#include "base/Clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>

namespace doduvadiv {

class ActiveTeam;
class AppModelCalendar;
class AppSettings;
class AskChat;
class AskPipeline;
class CalendarService;
class LiveMeeting;
class MainWindowPresenter;
class MeetingList;
class PeopleNotes;
class SourcesAndServers;

// The getting-started checklist's model: seeds the sample meeting once per
// install, works out which of the eight first steps are done from the app's
// state each time it is asked, and runs a step's action. The steps seen only
// as they happen ("sample", "ask", "recipe") are marked by their callers
// through AppSettings::markFirstRun. Main thread.
class FirstRun : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        // Access to the desktop's calendar, and the refresh after asking for it.
        std::shared_ptr<CalendarService> calendarService;
        AppModelCalendar *calendar;
        // Listening at the user's request.
        LiveMeeting *live;
        // The sample's question asked in a fresh conversation.
        AskChat *chat;
        AskPipeline *ask;
        // The org chart, the MCP servers and the team make three steps done.
        const PeopleNotes *people;
        const ActiveTeam *team;
        // Where a step's button takes the user.
        MainWindowPresenter *mainWindow;
    };

    static inline const QString sampleTitle = QStringLiteral("Sample: Platform standup");
    static inline const QString sampleQuestion =
        QStringLiteral("What was decided in the sample meeting, and who owns each next step?");

    explicit FirstRun(Neighbours neighbours, QObject *parent = nullptr);

    // Once per install: the sample meeting for a user without meetings.
    // Call right after the stored meetings are in the list.
    void seedSampleMeeting();
    // The first sample meeting in list order; none once deleted.
    const MeetingRecord *sampleMeeting() const;
    GettingStarted::Progress gettingStarted() const;
    // A step's button: opens where the step is done; never marks it done.
    void start(GettingStarted::Step step);
    // The calendar step's work (the button starts it and does not wait).
    QCoro::Task<void> connectCalendar();

Q_SIGNALS:
    // Something the progress reads may have changed: read it again.
    void progressChanged();

private:
    Neighbours m_n;
};

} // namespace doduvadiv
