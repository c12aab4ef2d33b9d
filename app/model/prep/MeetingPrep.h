#pragma once

#include "model/workspace/Workspace.h"
#include "model/agent/AgentRun.h"
#include "model/kit/Retiring.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "calendar/UpcomingMeeting.h"
#include "hints/ContextPackBuilder.h"
#include "records/ContextPack.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

namespace doduvadiv {

class AccountSession;
class AgentSetup;
class AppModelCalendar;
class AppSettings;
class Briefings;
class LiveMeeting;
class MeetingContext;
class ProviderSettings;
class Runners;
class WorkspaceData;

// A few minutes before a work meeting: the context pack the hint engine
// will need, built from the user's sources, with the briefing written
// earlier and the user's own current work added. Kept in memory only (the
// prepared context); the call's start installs it. Main thread; the pack
// builder and the agent work off it.
class MeetingPrep : public QObject, public Retiring {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        const LiveMeeting *live;
        const AppModelCalendar *calendar;
        // Keeps the prepared context; tells whether the user's sources can be searched.
        MeetingContext *context;
        // The briefing's talking points (else its text) go into the pack.
        const Briefings *briefings;
        AgentSetup *agent; // the profile
        QString contextPackFile;
        QString profileFile;
        // The signed-in account's address joins the user's own in the my-work prompt.
        const AccountSession *account = nullptr;
    };

    // Window before the start, in seconds: (after, until].
    static constexpr qint64 windowAfter = 30;
    static constexpr qint64 windowUntil = 360;
    static constexpr int hintAttendees = 8;
    static constexpr qsizetype notesCharacters = 5000;
    static constexpr qsizetype workCharacters = 3000;
    static constexpr double packMaxAge = 1800;
    // The my-work agent.
    static constexpr AgentRun::Budget workBudget{.steps = 6, .total = 45, .summary = 4, .tools = 12};

    explicit MeetingPrep(Neighbours neighbours, QObject *parent = nullptr);
    ~MeetingPrep() override;

    // Starts preparing the first upcoming work meeting in the window, when
    // nothing else is being prepared; returns at once.
    void prepareUpcomingMeeting(const QDateTime &now);
    const std::optional<QString> &preparingEventID() const { return m_preparing; }
    // The user's own open or recent work from their tools, or none.
    QCoro::Task<std::optional<QString>> myCurrentWork(UpcomingMeeting meeting);

    // The pack with the briefing's notes and the current work added.
    static ContextPack extended(ContextPack pack, const UpcomingMeeting &meeting, const std::optional<QString> &notes,
                                const std::optional<QString> &work);

Q_SIGNALS:
    void preparationEnded(const QString &eventID, bool ready);

private:
    QCoro::Task<void> prepare(ContextPackBuilder builder, QString hint, UpcomingMeeting meeting,
                              std::optional<QString> notes, QDateTime started);

    // The briefing's talking points when it has them, else its text; absent without a briefing.
    std::optional<QString> notesFor(const QString &eventID) const;

    Neighbours m_n;
    std::optional<QString> m_preparing;
    CancelToken m_stop; // the preparation's model request
};

} // namespace doduvadiv
