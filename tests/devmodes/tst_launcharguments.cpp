// The developer and test launch arguments on a real app model: which window,
// section, hook and model operation each argument reaches, and what bad
// values leave out.
#include "support/TestMain.h"
#include "support/AppModelRig.h"
#include "WrittenFile.h"
#include "support/RefusingWrites.h"

#include "model/devmodes/LaunchArgumentHandler.h"
#include "records/JSONListStore.h"
#include "records/MeetingStore.h"

#include <QFile>
#include <QTest>

using namespace doduvadiv;
using doduvadiv::test::writtenFile;

namespace tst_launcharguments {

// Holds one launch of the app. Files and settings are prepared first, then start() builds the
// model with the given arguments, and the hooks it sets write to the rig's own list instead of
// opening anything.
struct ArgsRig : test::AppModelRig {
    std::unique_ptr<AppModel> model;
    QStringList hooks;

    // Both settings are made before any model exists, because the model reads them as it starts.
    // With the sample meeting marked as already seeded, tests that count stored meetings see only
    // their own.
    ArgsRig() {
        configureProvider();
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    }
    AppModel &start(const QStringList &arguments) {
        AppServices s = services();
        // The program name takes the first place, as in a real command line, so the arguments
        // under test begin at index 1.
        s.launchArguments = QStringList{QStringLiteral("doduvadiv")} + arguments;
        // The demo flag is a service setting separate from the argument list. Deriving it from the
        // same list keeps the two from disagreeing.
        s.demo = arguments.contains(QStringLiteral("--demo"));
        s.launchHooks.demo = [this](AppModel &) { hooks << QStringLiteral("demo"); };
        s.launchHooks.uiCheck = [this](AppModel &, const QString &folder) { hooks << QStringLiteral("uiCheck ") + folder; };
        s.launchHooks.calendarSettings = [this](AppModel &) { hooks << QStringLiteral("calendarSettings"); };
        // The new model is fully built before the assignment destroys an old one. A test that
        // starts twice on one rig therefore resets the model first, so that two never share the
        // folder.
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(s));
        // QVERIFY returns from the function without a value, which a function returning a
        // reference cannot do. A failed start is therefore only logged here, and the caller's own
        // checks have to catch it.
        if (!test::started(*model))
            qWarning("the model did not start");
        return *model;
    }
    // What the arguments asked of the main window (start-up itself asks nothing of it before setup).
    QStringList windowCalls() const { return recorder->calls.filter(QRegularExpression(QStringLiteral("^main\\."))); }
    QString write(const QString &name, const QByteArray &bytes) const { return writtenFile(env.tempDir(), name, bytes); }
    // Writes straight to the meetings folder, so it has to be called before start() for the model
    // to load the record. The meeting began one day before the rig's clock and lasted 1800
    // seconds, a length that the "--brief-next" test relies on.
    void storeMeeting(const QString &id, QStringList attendees = {}) const {
        MeetingRecord m;
        m.id = id;
        m.app = QStringLiteral("manual");
        m.title = QStringLiteral("Budget review");
        m.startedAt = clock->now().addDays(-1);
        m.endedAt = m.startedAt.addSecs(1800);
        m.attendees = std::move(attendees);
        m.transcript.push_back(MeetingRecord::Line{1, QStringLiteral("Hello"), {}, {}});
        MeetingStore(env.path(QStringLiteral("meetings"))).save(m);
    }
};

// Written in upper case on purpose: one row passes it in lower case and still expects this
// spelling in the window call.
const QString storedID = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");

} // namespace tst_launcharguments

using namespace tst_launcharguments;

// Qt Test runs a function once for each row added by the function of the same name ending in
// _data. The window and replay tests build a new rig each time, so no row sees another's model.
class TestLaunchArguments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbersFallBackToTheirDefaults_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("askAfter");
        QTest::newRow("absent") << QStringList{} << 4.0 << 20.0;
        QTest::newRow("given") << QStringList{"--speed", "2", "--live-ask-after", "1.5"} << 2.0 << 1.5;
        QTest::newRow("a word") << QStringList{"--speed", "fast", "--live-ask-after", "soon"} << 4.0 << 20.0;
        QTest::newRow("nan") << QStringList{"--speed", "nan", "--live-ask-after", "nan"} << 4.0 << 20.0;
        QTest::newRow("negative") << QStringList{"--speed", "-1", "--live-ask-after", "-1"} << 4.0 << 20.0;
        // The two numbers differ at zero: a speed of 0 is refused and becomes 4, while 0 is a
        // valid waiting time and is kept.
        QTest::newRow("zero") << QStringList{"--speed", "0", "--live-ask-after", "0"} << 4.0 << 0.0;
        QTest::newRow("infinite") << QStringList{"--speed", "inf", "--live-ask-after", "inf"} << 4.0 << 20.0;
        // Only infinity is refused, not size. The replay tests below use this largest row's value
        // so that a transcript finishes almost at once.
        QTest::newRow("1e308") << QStringList{"--speed", "1e308"} << 1e308 << 20.0;
        // A flag at the end has no value after it, so the speed falls back to 4, and the other
        // number is still read.
        QTest::newRow("flag last") << QStringList{"--live-ask-after", "3", "--speed"} << 4.0 << 3.0;
        // The first "--speed" counts, so 8 is used and the later 2 is ignored.
        QTest::newRow("first occurrence") << QStringList{"--speed", "8", "--speed", "2"} << 8.0 << 20.0;
    }
    void numbersFallBackToTheirDefaults() {
        QFETCH(QStringList, arguments);
        QFETCH(double, speed);
        QFETCH(double, askAfter);
        QCOMPARE(LaunchArgumentHandler::speed(arguments), speed);
        QCOMPARE(LaunchArgumentHandler::liveAskAfter(arguments), askAfter);
    }

    void windowsAndHooks_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("window");
        QTest::addColumn<QStringList>("hooks");
        // The dash stands for showing the window without a meeting. When a meeting is opened, its
        // ID takes that place.
        const QString show = QStringLiteral("main.show -");
        QTest::newRow("no arguments") << QStringList{} << QStringList{} << QStringList{};
        // "--section": the case name first, then a lower-case title prefix.
        QTest::newRow("section Meetings") << QStringList{"--section", "Meetings"} << QStringList{} << QStringList{};
        QTest::newRow("section meet") << QStringList{"--section", "meet"} << QStringList{show, "main.section Meetings"} << QStringList{};
        // Both "Ask" and "Accounts" begin with this letter, and "Ask" wins. The "acc" row shows
        // how much it takes to reach the other.
        QTest::newRow("section a") << QStringList{"--section", "a"} << QStringList{show, "main.section Ask"} << QStringList{};
        // The same pair of calls is expected twice. The lists are compared entry by entry, so a
        // single pair would fail this row.
        QTest::newRow("section ask") << QStringList{"--section", "ask"}
                                     << QStringList{show, "main.section Ask", show, "main.section Ask"} << QStringList{};
        QTest::newRow("section acc") << QStringList{"--section", "acc"} << QStringList{show, "main.section Accounts"} << QStringList{};
        QTest::newRow("section profile") << QStringList{"--section", "profile"}
                                         << QStringList{show, "main.section Profile & Settings"} << QStringList{};
        QTest::newRow("section customers") << QStringList{"--section", "customers"}
                                           << QStringList{show, "main.section Accounts"} << QStringList{};
        QTest::newRow("section as last argument") << QStringList{"--section"} << QStringList{} << QStringList{};
        QTest::newRow("history") << QStringList{"--history"} << QStringList{show} << QStringList{};
        QTest::newRow("ui check") << QStringList{"--ui-check", "/tmp/out"} << QStringList{show, "main.section Ask"}
                                  << QStringList{"uiCheck /tmp/out"};
        QTest::newRow("calendar settings") << QStringList{"--calendar-settings"} << QStringList{} << QStringList{"calendarSettings"};
        // The demo's presets finish setup, so start-up itself shows the window once.
        QTest::newRow("demo wins") << QStringList{"--history", "--demo", "--ui-check", "/tmp/out", "--section", "ask"}
                                   << QStringList{show} << QStringList{"demo"};
        QTest::newRow("meeting by id") << QStringList{"--meeting", storedID.toLower()} << QStringList{"main.show " + storedID}
                                       << QStringList{};
        // An ID that matches no meeting falls back to the first one instead of doing nothing. The
        // rig stores a single meeting, so that one is shown.
        QTest::newRow("meeting ../x opens the first") << QStringList{"--meeting", "../x"} << QStringList{"main.show " + storedID}
                                                     << QStringList{};
        QTest::newRow("meeting as last argument") << QStringList{"--meeting"} << QStringList{} << QStringList{};
        QTest::newRow("start task 0") << QStringList{"--start-task", "0"} << QStringList{} << QStringList{};
        QTest::newRow("start task -1") << QStringList{"--start-task", "-1"} << QStringList{} << QStringList{};
        // Twenty nines are about 1e20, above the largest unsigned 64-bit number of about 1.8e19.
        // The conversion has to fail cleanly and start no task.
        QTest::newRow("start task beyond 64 bits") << QStringList{"--start-task", "99999999999999999999"} << QStringList{}
                                                   << QStringList{};
        // No tasks are stored for these rows, so any position is past the end of the list.
        QTest::newRow("start task past the list") << QStringList{"--start-task", "2"} << QStringList{} << QStringList{};
        QTest::newRow("look up nobody") << QStringList{"--look-up", "Nobody"} << QStringList{} << QStringList{};
        QTest::newRow("glossary guide") << QStringList{"--glossary-guide"} << QStringList{show} << QStringList{};
    }
    void windowsAndHooks() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, window);
        QFETCH(QStringList, hooks);
        ArgsRig rig;
        // Stored before start(), as the rows with "--meeting" need a meeting that is already
        // loaded when the arguments are handled.
        rig.storeMeeting(storedID);
        rig.start(arguments);
        QCOMPARE(rig.windowCalls(), window);
        QCOMPARE(rig.hooks, hooks);
        QVERIFY(!rig.model->live()->isActive());
    }

    // "--demo" reads no other argument: the transcript is not replayed.
    void demoRunsNoReplay() {
        ArgsRig rig;
        // The transcript is a real, readable file, so only the demo flag can be what keeps the
        // replay from starting. The missing openTab setting shows that "--tab" was skipped as
        // well.
        rig.start({"--demo", "--replay", rig.write("a.txt", "[00:00] Hello there.\n"), "--tab", "recap"});
        QCOMPARE(rig.hooks, QStringList{"demo"});
        QVERIFY(!rig.model->live()->isActive());
        QVERIFY(!Settings::contains(QStringLiteral("openTab")));
    }

    void startTaskStartsTheNthOpenTask() {
        ArgsRig rig;
        const QDateTime t = rig.clock->now();
        // The finished task comes first to show how the number is counted: from 1 and over open
        // tasks only. "--start-task 1" skips tasks[0] and starts tasks[1].
        std::vector<WorkItem> tasks{
            WorkItem(JSON::newUUID(), "Done already", "", std::nullopt, WorkItem::Priority::Normal, std::nullopt,
                     std::nullopt, std::nullopt, t, true, t),
            WorkItem(JSON::newUUID(), "Write the plan", "", std::nullopt, WorkItem::Priority::Normal, std::nullopt,
                     std::nullopt, std::nullopt, t, false, std::nullopt)};
        QVERIFY(JSONListStore<WorkItem>::onFile(rig.env.path("tasks.json")).save(tasks));
        rig.start({"--start-task", "1"});
        QCOMPARE(rig.windowCalls(), QStringList{"main.show -"});
        QCOMPARE(rig.model->askChat()->chatTaskID(), std::optional<QString>(tasks[1].id));
    }

    void tabIsRememberedOrForgotten() {
        {
            ArgsRig rig;
            rig.start({"--tab", "transcript"});
            QCOMPARE(Settings::value(QStringLiteral("openTab")).toString(), QStringLiteral("transcript"));
            // Destroyed before the second start, so the two models do not exist side by side. The
            // rig and its settings stay, so the second launch finds the tab that the first one
            // stored and has to remove it.
            rig.model.reset();
            rig.start({"--tab"});
            QVERIFY(!Settings::contains(QStringLiteral("openTab")));
        }
    }

    // A replay without "--save" is a test run; the next meeting is stored
    // again. The replay of an empty file ends at once, which must not take
    // the "not saved" choice set after it was started.
    void replayWithoutSaveThenALiveMeeting() {
        ArgsRig rig;
        rig.start({"--replay", rig.write("empty.txt", "")});
        AppModel &model = *rig.model;
        QVERIFY(model.live()->isActive());
        QVERIFY(!model.live()->saveSession());
        // The end of the replay arrives through the event loop, so it has to be waited for before
        // a new meeting can begin.
        QTRY_VERIFY(!model.live()->isActive());
        QCOMPARE(model.live()->status(), AppModel::waitingStatus);
        model.live()->begin(QStringLiteral("manual"), false, false);
        model.live()->handle(LiveTranscriber::Update::makeFinal(QStringLiteral("Let's look at the numbers.")));
        model.live()->stop(QStringLiteral("Stopped manually"), false, true);
        // A new store reads the folder itself. Finding one record, with the app "manual", shows
        // both that the replay left nothing behind and that its "not saved" choice did not carry
        // over to the live meeting.
        const std::vector<MeetingRecord> stored = MeetingStore(rig.env.path("meetings")).all();
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored.front().app, QStringLiteral("manual"));
    }

    void replayIsSavedOnlyWithSave_data() {
        // The transcript's path is not known until a rig has made its temporary folder, which
        // happens in the test function. The rows therefore hold a placeholder.
        QTest::addColumn<QStringList>("arguments"); // "FILE" stands for the transcript
        QTest::addColumn<bool>("saved");
        QTest::newRow("no --save") << QStringList{"--replay", "FILE", "--speed", "1e308"} << false;
        QTest::newRow("--save after") << QStringList{"--replay", "FILE", "--speed", "1e308", "--save"} << true;
        QTest::newRow("--save before, with audio and listen")
            << QStringList{"--save", "--listen", "--replay-audio", "x.wav", "--replay", "FILE", "--speed", "1e308"} << true;
    }
    void replayIsSavedOnlyWithSave() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, saved);
        ArgsRig rig;
        // The pattern is anchored at both ends, so only an argument that is exactly "FILE" is
        // replaced.
        arguments.replaceInStrings(QRegularExpression("^FILE$"), rig.write("short.txt", "[00:00] One line.\n"));
        rig.start(arguments);
        QCOMPARE(rig.model->live()->current()->app, QStringLiteral("replay"));
        QTRY_VERIFY(!rig.model->live()->isActive());
        QCOMPARE(MeetingStore(rig.env.path("meetings")).all().size(), size_t(saved ? 1 : 0));
        QCOMPARE(rig.model->live()->status(),
                 saved ? QStringLiteral("Saved “Untitled meeting” · 0 hints") : QStringLiteral("Test replay finished (not saved)"));
    }

    // The admin key goes to the real keyring; its file goes only once the key is stored.
    void importAdminKey_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("fileKept");
        QTest::newRow("a key") << QByteArray("  sk-admin-4711\n") << false << "sk-admin-4711" << "admin key saved" << false;
        // A file without a usable key is deleted too, although nothing is stored or logged as
        // saved. The oversized file below is treated the same way. Only a refusal by the keyring
        // keeps the file.
        QTest::newRow("blanks only") << QByteArray(" \n\t\n") << false << QString() << QString() << false;
        // The length is given because the first byte is zero, and a QByteArray made from a plain C
        // string would end there and be empty. The expected key goes through the same decoding and
        // trimming.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3) << false << QString::fromUtf8(QByteArray("\x00\xff\xfe", 3)).trimmed()
                                << "admin key saved" << false;
        QTest::newRow("larger than any key") << QByteArray(100 * 1024, 'k') << false << QString() << QString() << false;
        QTest::newRow("keyring refuses") << QByteArray("sk-admin-4711") << true << QString()
                                         << "error: couldn't save the admin key: The keyring is locked" << true;
    }
    void importAdminKey() {
        QFETCH(QByteArray, content);
        QFETCH(bool, refuse);
        QFETCH(QString, stored);
        QFETCH(QString, logged);
        QFETCH(bool, fileKept);
        ArgsRig rig;
        const std::shared_ptr<SecretStore> real = Keychain::backend();
        // The import happens inside start(), so the refusing store has to be in place before it.
        // The real one is put back straight afterwards, so the checks below read what was truly
        // stored.
        if (refuse)
            Keychain::setBackend(std::make_shared<test::RefusingWrites>(real));
        const QString file = rig.write("admin.key", content);
        rig.start({"--import-admin-key", file});
        Keychain::setBackend(real);
        QCOMPARE(rig.model->keychain().get(LaunchArgumentHandler::adminKeyAccount).value_or(QString()), stored);
        QCOMPARE(QFile::exists(file), fileKept);
        const QString log = rig.log(*rig.model);
        // Every string contains the empty string, so a row that expects no message would pass this
        // check without showing anything. The next check covers those rows by ruling out a message
        // of success.
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log));
        QVERIFY(!log.contains("admin key saved") || logged == "admin key saved");
        // The key itself must never reach the log, whether the import succeeds or fails.
        QVERIFY(!log.contains("sk-admin-4711"));
        // The keyring outlives the rig, so the key is removed here. Otherwise the next row, or a
        // later run, could read this row's key.
        rig.model->keychain().set(std::nullopt, LaunchArgumentHandler::adminKeyAccount);
    }

    void briefNextWritesForATestEvent() {
        {
            ArgsRig rig;
            rig.start({"--brief-next"});
            // Without a stored meeting there is nothing to make a test event from, so the launch
            // only leaves a message in the log.
            QVERIFY(rig.log(*rig.model).contains("brief-next: no upcoming events"));
        }
        ArgsRig rig;
        rig.storeMeeting(storedID, {"Ana Li"});
        rig.start({"--brief-next"});
        const std::vector<UpcomingMeeting> &upcoming = rig.model->calendar()->upcoming();
        QCOMPARE(upcoming.size(), size_t(1));
        const UpcomingMeeting &event = upcoming.front();
        QVERIFY(event.id.startsWith("test-"));
        QCOMPARE(event.title, QStringLiteral("Budget review"));
        // The event starts 12 minutes from now and keeps the stored meeting's length: 2520 - 720 =
        // 1800 seconds. Comparing exact times works only because the rig's clock gives the same
        // now() here as it did during the launch.
        QCOMPARE(event.start, rig.clock->now().addSecs(720));
        QCOMPARE(event.end, rig.clock->now().addSecs(2520));
        QCOMPARE(event.attendees, QStringList{"Ana Li"});
        // Once written (or failed), the briefing opens on Home.
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->briefings()->showingBriefing(), std::optional<QString>(event.id), 30000);
        QCOMPARE(rig.windowCalls(), (QStringList{"main.section Home", "main.show -"}));
    }

    // The question waits for the attachments, in argument order, wherever "--attach" stands.
    void attachThenAsk() {
        ArgsRig rig;
        const QString notes = rig.write("notes.txt", "The launch moved to May.");
        const QString plan = rig.write("plan.md", "# Plan\nShip it.");
        rig.start({"--attach", notes, "--ask", "What moved?", "--attach", plan});
        QCOMPARE(rig.windowCalls(), (QStringList{"main.show -", "main.section Ask"}));
        AskChat *chat = rig.model->askChat();
        // Returns a pointer into the chat's own list, or null while the question has not been
        // asked, so that QTRY_VERIFY can poll it. It is called again after the wait to get a
        // pointer that is current then.
        auto asked = [chat]() -> const ChatLine * {
            for (const ChatLine &l : chat->chat())
                if (l.role == ChatLine::Role::User && l.text == QStringLiteral("What moved?"))
                    return &l;
            return nullptr;
        };
        QTRY_VERIFY(asked());
        const ChatLine *line = asked();
        QVERIFY(line->attachments);
        // The second "--attach" stands after "--ask" on the command line, so finding both files on
        // the question shows that it was not sent as soon as its argument was read.
        QCOMPARE(line->attachments->size(), size_t(2));
        QCOMPARE(line->attachments->at(0).name, QStringLiteral("notes.txt"));
        QCOMPARE(line->attachments->at(1).name, QStringLiteral("plan.md"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestLaunchArguments)
#include "tst_launcharguments.moc"
