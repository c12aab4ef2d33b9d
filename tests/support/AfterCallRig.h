#pragma once
// A real app model for the after-call features: a private root, a manual
// clock, a calendar held in memory (full access) and a loopback model on the
// chat-completions wire as the configured provider. The minute work is left
// to the test: it ticks the features itself.

#include "model/AppModel.h"
#include "support/ModelDoubles.h"

#include "base/JSON.h"
#include "base/Settings.h"
#include "records/Hint.h"
#include "support/LoopbackServer.h"
#include "support/MemoryCalendarStore.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTest>
#include <chrono>
#include <memory>

namespace doduvadiv::test {

// The calendar held in memory, telling each read's end as it happens.
struct ReadingCalendarStore : MemoryCalendarStore {
    std::function<void(const QDateTime &to)> onRead;
    Occurrences events(const QDateTime &from, const QDateTime &to, const QStringList &ids) const override {
        if (onRead)
            onRead(to);
        return MemoryCalendarStore::events(from, to, ids);
    }
};

struct AfterCallRig {
    TestEnv env;
    LoopbackServer llm;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ReadingCalendarStore> calendar = std::make_shared<ReadingCalendarStore>();
    std::shared_ptr<Notifier> notifier; // none: the model's silent one
    QString language = QStringLiteral("en"); // the app's language
    std::unique_ptr<AppModel> model;

    static inline const QString calendarID = QStringLiteral("work");
    static inline const QString me = QStringLiteral("me@example.com");

    explicit AfterCallRig(const QDateTime &now) : clock(std::make_shared<ManualClock>(now)) {
        configureProvider();
        Settings::setValue(QStringLiteral("compatibleBaseURL"), llm.url("/v1").toString());
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        Settings::setValue(QStringLiteral("briefMeBefore"), true);
        calendar->calendarList = {
            {.id = calendarID, .title = QStringLiteral("Work"), .account = me, .colour = {}, .email = me}};
    }
    ~AfterCallRig() {
        if (model)
            model->retire();
    }
    AfterCallRig(const AfterCallRig &) = delete;

    // A hint for a term, its explanation made from the name.
    static Hint term(const QString &name, qint64 unfamiliarity, double time = 0) {
        Hint h;
        h.id = JSON::newUUID();
        h.term = name;
        h.explanation = QStringLiteral("what ") + name + QStringLiteral(" means");
        h.unfamiliarity = unfamiliarity;
        h.time = time;
        return h;
    }
    AfterCallRig &operator=(const AfterCallRig &) = delete;

    AppModel &build() {
        AppServices services = recordedServices(std::make_shared<WindowRecorder>());
        services.clock = clock;
        services.notifier = notifier;
        services.appLanguage = language;
        services.calendar = std::make_shared<CalendarService>(
            CalendarService::Services{.store = calendar, .clock = clock, .workspaces = {}, .activeWorkspace = {}});
        // No tick of its own and no background index while a test runs.
        services.timing.minuteTimer = services.timing.minuteFirstRun = std::chrono::hours(24);
        services.timing.indexTimer = services.timing.indexFirstRun = std::chrono::hours(24);
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        started(*model);
        return *model;
    }

    // Puts the meetings on the calendar (each event's identifier is the
    // meeting's id; the user organizes those marked so) and has the model's
    // calendar show them. Returns them as the calendar lists them.
    std::vector<UpcomingMeeting> show(const std::vector<UpcomingMeeting> &meetings) {
        calendar->eventList.clear();
        for (const UpcomingMeeting &m : meetings) {
            // A meeting of a named calendar other than "Work" goes on a calendar of that name.
            const QString on = m.calendar.isEmpty() || m.calendar == QLatin1String("Work") ? calendarID : m.calendar;
            if (std::none_of(calendar->calendarList.begin(), calendar->calendarList.end(),
                             [&](const CalendarStore::Calendar &c) { return c.id == on; }))
                calendar->calendarList.push_back({.id = on, .title = on, .account = me, .colour = {}, .email = me});
            CalendarStore::Event e;
            e.itemIdentifier = m.id;
            e.calendarID = on;
            e.title = m.title;
            e.start = m.start;
            e.end = m.end;
            for (const QString &attendee : m.attendees)
                e.attendees.push_back({QString(), QStringLiteral("mailto:") + attendee, false});
            if (m.organizedByMe.value_or(false))
                e.organizer = CalendarStore::Organizer{QStringLiteral("Me"), QStringLiteral("mailto:") + me};
            e.url = m.joinURL;
            calendar->eventList.push_back(e);
        }
        calendar->changed();
        // A short window: the minute tick's own (eight days) reads again.
        model->calendar()->showCalendarEvents(clock->now().addDays(1));
        return model->calendar()->upcoming();
    }
    // A connected server with a tool: the agent has the user's work to search.
    bool connectWorkSource() {
        if (!QTest::qWaitFor([&] { return !model->servers()->scanningServers(); }, 10000))
            return false;
        MCPServer server;
        server.id = QStringLiteral("EEEEEEEE-0000-4000-8000-00000000000E");
        server.name = QStringLiteral("Linear");
        server.transport = MCPServer::Transport::ofStdio(QStringLiteral("true"), {});
        server.tools = {QStringLiteral("search")};
        server.status = MCPServer::Status::Connected;
        model->servers()->setMCPServers({server});
        return true;
    }

    // The calendar's id of a meeting put there by show().
    QString id(const QString &given) const {
        for (const UpcomingMeeting &m : model->calendar()->upcoming())
            if (m.id.startsWith(given + QLatin1Char('@')))
                return m.id;
        return QString();
    }

    QString logText() const {
        model->log().flush();
        return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
    }
};

} // namespace doduvadiv::test
