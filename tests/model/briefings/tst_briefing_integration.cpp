// The after-call work of a real app model on a manual clock, with dunst on a
// private bus and display as the notification service, a loopback model on
// the chat-completions wire and the "everything" MCP server as a work tool.
#include "support/TestMain.h"
#include "support/ModelDoubles.h"
#include "model/AppModel.h"

#include "DesktopNotifications.h"
#include "base/Settings.h"
#include "mcp/MCPPool.h"
#include "mcp/MCPServerStore.h"
#include "records/JSONListStore.h"
#include "support/LoopbackServer.h"
#include "support/MemoryCalendarStore.h"
#include "support/NotificationRig.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// 2026-01-10 is a Saturday; the task is due on Monday the 12th.
QDateTime local(int day, int h, int m = 0) { return QDateTime(QDate(2026, 1, day), QTime(h, m), Qt::LocalTime); }

WorkItem task(const QString &id, const QString &title, const QString &due) {
    WorkItem w;
    w.id = id;
    w.title = title;
    w.due = due;
    w.createdAt = local(9, 16); // Friday afternoon
    w.meetingTitle = QStringLiteral("Pricing review");
    return w;
}

// The everything server's echo, called with "Q3 budget".
ScriptedResponse callEcho() {
    return chatCompletionsToolCall(QStringLiteral("everything__echo"), QStringLiteral(R"({"message":"Q3 budget"})"));
}

QString talkingPoints() {
    return QStringLiteral("## Why we meet\n- The Q3 budget is confirmed by the echo check [Everything]\n"
                          "- Ask Ana to sign off the pricing table before Friday and name an owner\n"
                          "## Decisions\n- Agree the launch date and who writes the customer note\n");
}

QString deck() {
    return QStringLiteral("# Pricing review\n## Why we're here\n- Q3 budget confirmed\n---\n"
                          "## Plan\n- Sign-off by Friday\n---\n## Sources\n- Everything");
}

// The model as the after-call work meets it: talking points go through the
// agent (first a call of the server's echo, then the text once its result
// is back), a deck is asked for by its own prompt, everything else (the
// briefing, the prepared context) gets a short note.
ScriptedResponse answer(const ReceivedRequest &request) {
    const QString body = QString::fromUtf8(request.body);
    if (body.contains("5 to 8 slides"))
        return chatCompletionsReply(deck());
    if (body.contains("talking points for an upcoming meeting") && body.contains("everything__echo"))
        return body.contains(R"("role":"tool")") ? chatCompletionsReply(talkingPoints()) : callEcho();
    return chatCompletionsReply(QStringLiteral("- Bring the Q3 numbers"));
}
} // namespace

class TestBriefingIntegration : public QObject {
    Q_OBJECT

    struct Rig {
        test::TestEnv env;
        test::NotificationRig bus;
        std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(local(10, 10));
        std::shared_ptr<DesktopNotifications> notifications;
        std::shared_ptr<test::MemoryCalendarStore> calendar = std::make_shared<test::MemoryCalendarStore>();
        LoopbackServer llm;
        std::unique_ptr<AppModel> model;

        bool start(bool ticking = false) {
            if (!bus.startBus() || !bus.startDunst())
                return false;
            test::configureProvider();
            Settings::setValue(QStringLiteral("compatibleBaseURL"), llm.url("/v1").toString());
            llm.setHandler(&answer);
            notifications = std::make_shared<DesktopNotifications>(bus.bus(), clock);
            AppServices services = test::recordedServices(std::make_shared<test::WindowRecorder>());
            services.clock = clock;
            services.notifier = notifications;
            services.calendar = std::make_shared<CalendarService>(
                CalendarService::Services{.store = calendar, .clock = clock, .workspaces = {}, .activeWorkspace = {}});
            if (ticking) {
                // The minute tick, many times a minute of real time: the clock is the test's.
                services.timing.minuteTimer = std::chrono::milliseconds(200);
                services.timing.minuteFirstRun = std::chrono::milliseconds(200);
            }
            model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
            test::started(*model);
            return true;
        }
        std::vector<MeetingBriefing> stored() const {
            return JSONListStore<MeetingBriefing>::onFile(env.path("briefings.json")).load();
        }
        ~Rig() {
            if (!model)
                return;
            model->retire();
            // Work the model cancels as it goes ends on the next turn of the loop.
            model.reset();
            QCoreApplication::processEvents();
        }
    };

private Q_SLOTS:
    // A task due Monday, ticked on Saturday: one pending "task-…" at Monday
    // 09:00 ("Due today"), shown by dunst when that minute starts; marking a
    // task done withdraws its reminder.
    void taskReminderAtMondayNine() {
        Rig rig;
        if (!rig.start())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(rig.bus.problem()));
        const QString id = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
        const QString other = QStringLiteral("6F1A2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
        rig.model->data()->setWorkItems({task(id, "Send the deck", "Monday"), task(other, "Book a room", "Monday")});
        QTRY_COMPARE_WITH_TIMEOUT(rig.notifications->pendingIdentifiers(),
                                  QStringList({"task-" + id, "task-" + other}), 10000);
        QCOMPARE(rig.notifications->pendingMinute("task-" + id), std::optional<QDateTime>(local(12, 9)));

        std::vector<WorkItem> items = rig.model->data()->workItems();
        items[1].setStatus(WorkItem::Status::Done);
        rig.model->data()->setWorkItems(items);
        QTRY_COMPARE_WITH_TIMEOUT(rig.notifications->pendingIdentifiers(), QStringList({"task-" + id}), 10000);

        rig.clock->set(local(12, 8, 59));
        rig.notifications->checkDue();
        QTest::qWait(300);
        QCOMPARE(rig.bus.closedHistory().size(), 0);
        rig.clock->set(local(12, 9));
        rig.notifications->checkDue();
        QTRY_COMPARE_WITH_TIMEOUT(rig.bus.closedHistory().size(), 1, 10000);
        const QJsonObject shown = rig.bus.closedHistory().at(0).toObject();
        QCOMPARE(shown.value("summary").toString(), QStringLiteral("Due today: Send the deck"));
        QCOMPARE(shown.value("body").toString(), QStringLiteral("You said you'd do this in Pricing review."));
    }

    // A meeting 25 minutes ahead that the user organizes: the tick writes
    // its briefing, then talking points by the agent, which calls the real
    // server's echo and cites it; as the user presents, a deck goes into
    // "archive.json" through the briefing's deckID. Four minutes before the
    // start, dunst shows "<title> in 4 min".
    void meetingTwentyFiveMinutesAhead() {
        const QString everything =
            test::peersDirectory() + QStringLiteral("/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
        QVERIFY2(QFile::exists(everything), "the MCP peers are not installed (ctest fixture peers_install)");
        MCPPool::setShared(nullptr);
        Rig rig;
        MCPServer server;
        server.id = QStringLiteral("EEEEEEEE-0000-4000-8000-00000000000E");
        server.name = QStringLiteral("Everything");
        server.transport = MCPServer::Transport::ofStdio(QStringLiteral("node"), {everything, QStringLiteral("stdio")});
        server.tools = {QStringLiteral("echo")};
        QVERIFY((MCPServerStore{rig.env.path("mcp-servers.json"), rig.env.keychain()}.save({server})));
        const QDateTime start = rig.clock->now().addSecs(25 * 60);
        rig.calendar->calendarList = {
            {.id = "work", .title = "Work", .account = "me@example.com", .colour = {}, .email = "me@example.com"}};
        CalendarStore::Event event;
        event.itemIdentifier = QStringLiteral("pricing");
        event.calendarID = QStringLiteral("work");
        event.title = QStringLiteral("Pricing review");
        event.start = start;
        event.end = start.addSecs(30 * 60);
        event.attendees = {{"Ana", "mailto:ana@example.com", false}, {"Me", "mailto:me@example.com", false}};
        event.organizer = CalendarStore::Organizer{"Me", "mailto:me@example.com"};
        rig.calendar->eventList = {event};
        // Briefings wait until the server's check has connected it.
        Settings::setValue(QStringLiteral("briefMeBefore"), false);
        if (!rig.start(true))
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(rig.bus.problem()));
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->servers()->usableServers().size(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->calendar()->upcoming().size(), size_t(1), 10000);
        QVERIFY(rig.model->briefings()->isPresenting(rig.model->calendar()->upcoming()[0].id));
        rig.model->settings()->setBriefMeBefore(true);

        // 1. The briefing, then talking points citing the server.
        QTRY_COMPARE_WITH_TIMEOUT(rig.stored().size(), size_t(1), 30000);
        QCOMPARE(rig.stored()[0].text, QStringLiteral("- Bring the Q3 numbers"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.stored()[0].talkingPoints.has_value(), 60000);
        const MeetingBriefing briefed = rig.stored()[0];
        QVERIFY(briefed.sources && briefed.sources->contains(QStringLiteral("Everything")));
        bool echoed = false;
        for (const ReceivedRequest &request : rig.llm.requests())
            echoed = echoed || QString::fromUtf8(request.body).contains(QStringLiteral("Echo: Q3 budget"));
        QVERIFY2(echoed, "the server's echo never reached the model");

        // 2. The deck, in the archive through deckID.
        QTRY_VERIFY_WITH_TIMEOUT(rig.stored()[0].deckID.has_value(), 30000);
        const QString deckID = *rig.stored()[0].deckID;
        // Through the model's own store: it waits for the write it handed to its pool.
        const std::vector<ArchiveItem> archive = rig.model->data()->archiveStore().load();
        const auto found = std::find_if(archive.begin(), archive.end(), [&](const ArchiveItem &a) { return a.id == deckID; });
        QVERIFY(found != archive.end());
        QCOMPARE(found->kind, ArchiveItem::Kind::Presentation);
        QCOMPARE(found->title, QStringLiteral("Pricing review"));
        QCOMPARE(found->slides().size(), 3);

        // 3. Announced once, at four minutes.
        QCOMPARE(rig.bus.closedHistory().size(), 0);
        rig.clock->set(start.addSecs(-4 * 60));
        QTRY_COMPARE_WITH_TIMEOUT(rig.bus.closedHistory().size(), 1, 10000);
        QCOMPARE(rig.bus.closedHistory().at(0).toObject().value("summary").toString(),
                 QStringLiteral("Pricing review in 4 min"));
        QTRY_VERIFY(rig.stored()[0].notified);
        QTest::qWait(600); // a few more ticks
        QCOMPARE(rig.bus.closedHistory().size(), 1);
    }
};

int runBriefingIntegration(int argc, char **argv) {
    // Reminder times and weekday names are the user's: pin both.
    qputenv("TZ", "Europe/Berlin");
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    TestBriefingIntegration test;
    return QTest::qExec(&test, argc, argv);
}

DODUVADIV_TEST_FUNCTION(runBriefingIntegration)

#include "tst_briefing_integration.moc"
