// The real application started with "--benchmark": it answers the cases
// through a loopback model, writes the results and ends by itself.
#include "support/TestMain.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "records/MeetingStore.h"
#include "records/TestRecords.h"
#include "support/Fifo.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QProcess>
#include <QTest>

using namespace doduvadiv;

namespace {
// Starts from the system's environment, so the app still finds its libraries and tools, then
// points data and settings at the test's folders. The offscreen platform needs no display, and the
// fixed time zone and locale keep the results the same on each computer.
QProcessEnvironment programEnvironment(const test::TestEnv &env) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DODUVADIV_DATA_DIR", env.root());
    environment.insert("XDG_CONFIG_HOME", env.configHome());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TZ", "UTC");
    environment.insert("LC_ALL", "C.UTF-8");
    return environment;
}
// Two cases, run under the two setups named on the command line, make 2 × 2 = 4 runs.
QByteArray cases() {
    return "[{\"id\":\"q1\",\"question\":\"When is the launch?\"},{\"id\":\"q2\",\"question\":\"Who owns billing?\"}]";
}
} // namespace

// The app runs as a separate process, so these tests reach it only through what they leave on
// disk, its arguments and the loopback model. They judge it by its exit code, its log and the
// files it wrote.
class TestBenchmarkIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsTheCasesAndExits() {
        test::TestEnv env;
        test::LoopbackServer http;
        // Each request gets the same reply whatever it asks: one piece of text and then the marker
        // that ends the stream.
        http.setHandler([](const test::ReceivedRequest &) {
            return test::ScriptedResponse::events(
                {test::chatCompletionsDelta(QJsonObject{{"content", "In May."}}), "data: [DONE]\n\n"});
        });
        Settings::setValue(QStringLiteral("setupComplete"), true);
        Settings::setValue(QStringLiteral("autoDetect"), false);
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
        // The model's address is that of the server created above, so it has to be running before
        // the settings are written.
        Settings::setValue(QStringLiteral("compatibleBaseURL"), http.url(QStringLiteral("/v1")).toString());
        Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("fast-model"));
        // Written out now, because the app reads the settings from disk in another process.
        Settings::sync();
        env.writeFile(QStringLiteral("cases.json"), cases());
        const QString out = env.path(QStringLiteral("out.json"));
        QProcess app;
        app.setProcessEnvironment(programEnvironment(env));
        // The app's error output goes straight to that of the test, where it helps to explain a
        // failed run.
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(test::appProgram(), {"--benchmark", env.path(QStringLiteral("cases.json")), out, "--setups",
                                       "ask-none,card-none"});
        QVERIFY(app.waitForStarted(10000));
        // qWaitFor() keeps this thread's event loop running while the app works, where
        // waitForFinished() would block it.
        QVERIFY(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 120000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        const QJsonArray results = JSON::readFile(out).document.array();
        QStringList order;
        for (const QJsonValue &v : results)
            order << v[QStringLiteral("id")].toString() + QLatin1Char(' ') + v[QStringLiteral("setup")].toString();
        // Results come case by case, and within a case in the order given to --setups.
        QCOMPARE(order, (QStringList{"q1 ask-none", "q1 card-none", "q2 ask-none", "q2 card-none"}));
        QCOMPARE(results[0][QStringLiteral("reply")].toString(), QStringLiteral("In May."));
        // The log was flushed before the exit.
        QVERIFY(env.readFile(QStringLiteral("events.log")).contains("benchmark: done, 4 runs"));
    }

    // The start-up's transcript clean-up is still reading and writing every
    // meeting on the thread pool when the benchmark gives up: the exit must
    // wait for it rather than pull the process's statics from under it. A
    // FIFO in the case file's place is refused without waiting for a writer.
    void unreadableCaseFileExitsWithOne_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not json") << "not json";
        QTest::newRow("fifo") << "fifo";
    }
    void unreadableCaseFileExitsWithOne() {
        QFETCH(QString, kind);
        test::TestEnv env;
        Settings::setValue(QStringLiteral("setupComplete"), true);
        Settings::setValue(QStringLiteral("autoDetect"), false);
        Settings::sync();
        // Call lines with a guessed speaker nobody knows: the clean-up clears each guess.
        MeetingStore store(env.path(QStringLiteral("meetings")));
        // Each line of the transcript gets the guess below, so a single line is enough to tell
        // later whether a meeting was cleaned.
        MeetingRecord guessed = test::meeting(QString(), {"Shall we start?", "Yes, the budget first."});
        for (MeetingRecord::Line &line : guessed.transcript)
            line.guess = QStringLiteral("Nobody Known");
        for (int i = 0; i < 300; ++i) {
            // A fresh id makes each save a meeting of its own; the count of 300 below depends on
            // it.
            guessed.id = JSON::newUUID();
            QVERIFY(store.save(guessed));
        }
        const QString path = env.path(QStringLiteral("cases.json"));
        if (kind == "fifo")
            QVERIFY(test::makeFifo(path));
        else
            env.writeFile(QStringLiteral("cases.json"), "not json");
        QProcess app;
        app.setProcessEnvironment(programEnvironment(env));
        // No --setups here: the run is expected to end at the case file, before any setup matters.
        app.start(test::appProgram(), {"--benchmark", path, env.path(QStringLiteral("out.json"))});
        QVERIFY(app.waitForStarted(10000));
        // The limit also catches an app that hangs on the FIFO or on its own clean-up.
        QVERIFY(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 60000));
        // NormalExit rules out a crash while closing down, and the code 1 shows that the app gave
        // up on purpose.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        // Read after the app has ended: all 300 meetings must still be there and readable, so the
        // exit cut no write short.
        const std::vector<MeetingRecord> after = store.all();
        QCOMPARE(after.size(), std::size_t(300));
        const auto stillGuessed = std::count_if(after.begin(), after.end(), [](const MeetingRecord &m) {
            return m.transcript.front().guess.has_value();
        });
        // Zero means that the clean-up got through the last meeting, not just that it stopped
        // without harm.
        QCOMPARE(stillGuessed, 0);
        QVERIFY(env.readFile(QStringLiteral("events.log")).contains("benchmark: can't read " + path.toUtf8()));
        // A run that couldn't read its cases must not leave a results file that looks like an
        // answer.
        QVERIFY(!QFile::exists(env.path(QStringLiteral("out.json"))));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestBenchmarkIntegration)
#include "tst_benchmark_integration.moc"
