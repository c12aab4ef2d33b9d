#pragma once

#include "model/workspace/Workspace.h"
#include "model/workspace/Presenters.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/TaskHandle.h"
#include "records/Keychain.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AppModelCalendar;
class AskChat;
class AskPipeline;
class AskSources;
class BackgroundIndex;
class Briefings;
class Coaching;
class FollowUps;
class LiveMeeting;
class LiveQuestions;
class MeetingContext;
class MeetingDetector;
class MeetingList;
class MemoryBenchmark;
class PeopleNotes;
class Replays;
class WorkspaceItems;

// The developer and test launch arguments, acted on once per app model at
// the end of its start-up: one synchronous pass in a fixed order; what it
// starts (polls, delayed checks) runs afterwards. Missing or malformed
// values leave their step out. Main thread.
class LaunchArgumentHandler : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        QStringList arguments;
        Replays *replays;
        LiveMeeting *live;
        MeetingContext *meetingContext;
        BackgroundIndex *index;
        MemoryBenchmark *benchmark;
        FollowUps *followUps;
        Briefings *briefings;
        AppModelCalendar *calendar;
        PeopleNotes *people;
        AskChat *chat;
        AskPipeline *ask;
        AskSources *askSources;
        WorkspaceItems *items;
        Coaching *coaching;
        LiveQuestions *liveQuestions;
        QPointer<MeetingDetector> detector;
        std::shared_ptr<MainWindowPresenter> mainWindow;
        std::shared_ptr<SetupWindowPresenter> setupWindow;
        // The model was retired: the polls end.
        std::function<bool()> retired;
        // Above the model; absent ones do nothing.
        std::function<void()> showDemo;
        std::function<void(const QString &folder)> uiCheck;
        std::function<void()> calendarSettings;
    };

    static inline const QString adminKeyAccount = QStringLiteral("vcohe-lpddt-gfx");
    // A key is a line of text; a larger file holds none.
    static constexpr qint64 maxAdminKeyFileBytes = 64 * 1024;
    static constexpr double defaultSpeed = 4.0;
    static constexpr double defaultLiveAskAfter = 20.0;
    static constexpr int personalCheckDelayMs = 4'000;
    static constexpr int detectCheckDelayMs = 8'000;
    static constexpr int briefingPollMs = 1'000;
    static constexpr int draftPollMs = 300;

    explicit LaunchArgumentHandler(Neighbours neighbours, QObject *parent = nullptr);

    void run();

    // "--speed": a positive finite number, else 4.
    static double speed(const QStringList &arguments);
    // "--live-ask-after": seconds, finite and not negative, else 20.
    static double liveAskAfter(const QStringList &arguments);
    // The section "--section" names: first by case name, exactly; second by a lower-case title prefix.
    static std::optional<MainNavigation::Section> sectionByCaseName(const QString &value);
    static std::optional<MainNavigation::Section> sectionByTitlePrefix(const QString &value);
    static QString caseName(MainNavigation::Section section);
    // A meeting id in its usual text form, upper-cased; none for anything else.
    static std::optional<QString> uuid(const std::optional<QString> &value);

private:
    std::optional<QString> value(const QString &flag) const;
    bool has(const QString &flag) const;
    void showMain(std::optional<MainNavigation::Section> section = std::nullopt);
    void replaysAndListening();
    void importAdminKey();
    void detectCheck();
    void briefNext();
    void lookUp();
    void canvasLast();
    void startTask();
    void liveAsk();
    void ask();
    void meeting();
    void start(std::function<QCoro::Task<void>(CancelToken)> body);

    Neighbours m_n;
    std::vector<TaskHandle> m_tasks;
};

} // namespace doduvadiv
