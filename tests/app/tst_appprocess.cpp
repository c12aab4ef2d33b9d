// The real program as a later launch, talking to a first instance in this test.
#include "support/TestMain.h"
#include "host/AppLinks.h"
#include "host/SingleInstance.h"

#include "support/Fifo.h"
#include "support/ShellRig.h"
#include "ProgramProbe.h"
#include "support/TestEnv.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <csignal>

using namespace doduvadiv;

namespace {
const QString uuid = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");

using test::programEnvironment;

// Waits until the running program serves its instance socket: its event loop runs.
bool answers(const QString &root) { return test::socketOwner(root) != 0; }
} // namespace

class TestAppProcess : public QObject {
    Q_OBJECT

    // Starts the program on `env`'s data folder, waits until it answers, sends
    // `signal` and expects it to quit through its own event loop.
    void startsAndQuitsOn(const test::TestEnv &env, int signal) {
        QProcess app;
        app.setProcessEnvironment(programEnvironment(env));
        app.start(test::appProgram(), {});
        QVERIFY(app.waitForStarted(10000));
        QVERIFY(answers(env.root()));
        ::kill(app.processId(), signal);
        QVERIFY(app.waitForFinished(15000));
        // Not killed by the signal: it quit through its own event loop.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

private Q_SLOTS:
    void laterLaunchHandsItsLinkToTheFirst() {
        test::TestEnv env;
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppModel model(AppPaths::dataFolder(std::nullopt), test::recordedServices(recorder));
        QVERIFY(test::started(model));
        recorder->calls.clear();
        SingleInstance first;
        QCOMPARE(first.claim(env.root(), {}), SingleInstance::Outcome::First);
        connect(&first, &SingleInstance::argumentsReceived, &model, [&model](const QStringList &arguments) {
            for (const QString &argument : arguments)
                AppLinks::open(model, QUrl(argument));
        });

        QProcess later;
        later.setProcessEnvironment(programEnvironment(env));
        QElapsedTimer timer;
        timer.start();
        later.start(test::appProgram(), {"doduvadiv://meeting/" + uuid.toLower()});
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
        qInfo("later launch took %lld ms", timer.elapsed());
        QTRY_VERIFY(recorder->calls.contains("main.show " + uuid));
    }

    void terminationSignalsQuitThroughTheApplication_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalsQuitThroughTheApplication() {
        QFETCH(int, signal);
        test::TestEnv env;
        startsAndQuitsOn(env, signal);
    }

    // A FIFO or a link to an endless device in place of every JSON file of the
    // data folder: the app starts, serves its socket and quits as usual.
    void startsPastFilesThatAreNotWhatTheySeem_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
    }
    void startsPastFilesThatAreNotWhatTheySeem() {
        QFETCH(QString, kind);
        test::TestEnv env;
        QVERIFY(QDir().mkpath(env.root()));
        for (const char *name :
             {"answer-feedback.json", "archive.json", "briefings.json", "chat-history.json", "chat.json",
              "context-index.json", "context-pack.json", "corrections.json", "daily-reviews.json",
              "google-calendar.json", "in-progress.json", "mcp-servers.json", "memory.json", "org.json",
              "people.json", "profile.json", "remote-servers.json", "sources.json", "spaces.json", "tasks.json",
              "told.json"}) {
            const QString path = env.path(QString::fromLatin1(name));
            if (kind == "fifo")
                QVERIFY(test::makeFifo(path));
            else
                QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        }
        startsAndQuitsOn(env, SIGTERM);
    }

    // Files named on the command line that are a FIFO or a link to an endless
    // device: the program reads none of them, answers, and quits on SIGTERM.
    void launchFilesThatAreNotWhatTheySeem_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("logged");
        for (const QString &kind : {QStringLiteral("fifo"), QStringLiteral("zero")}) {
            for (const char *flag : {"--replay", "--import-admin-key"})
                QTest::addRow("%s %s", flag, qPrintable(kind)) << QString::fromLatin1(flag) << kind << QString();
            // The transcriber would wait for a FIFO's writer; the replay fails at once instead.
            QTest::addRow("--replay-audio %s", qPrintable(kind))
                << "--replay-audio" << kind
                << "error: Transcription failed: Couldn't read the audio file launch.txt: not a regular file";
            QTest::addRow("--replay with its pack a %s", qPrintable(kind)) << "--replay pack" << kind << QString();
            QTest::addRow("--attach %s", qPrintable(kind))
                << "--attach" << kind << "chat attachment not taken: launch.txt (not a regular file)";
        }
    }
    void launchFilesThatAreNotWhatTheySeem() {
        QFETCH(QString, flag);
        QFETCH(QString, kind);
        QFETCH(QString, logged);
        test::TestEnv env;
        QVERIFY(QDir().mkpath(env.root()));
        const auto place = [&](const QString &path) {
            return kind == "fifo" ? test::makeFifo(path) : QFile::link(QStringLiteral("/dev/zero"), path);
        };
        QString file = env.tempDir() + QStringLiteral("/launch.txt");
        if (flag == "--replay pack") {
            // A plain transcript whose context pack is not a file.
            flag = QStringLiteral("--replay");
            QFile transcript(file);
            QVERIFY(transcript.open(QIODevice::WriteOnly));
            transcript.write("[00:00] Hello there.\n");
            transcript.close();
            QVERIFY(place(env.tempDir() + QStringLiteral("/launch.pack.json")));
        } else {
            QVERIFY(place(file));
        }
        QProcess app;
        app.setProcessEnvironment(programEnvironment(env));
        app.start(test::appProgram(), {flag, file});
        QVERIFY(app.waitForStarted(10000));
        QVERIFY(answers(env.root()));
        // What the program does with the file shows in its log before it is asked to quit.
        const bool wasLogged = logged.isEmpty() || QTest::qWaitFor([&] {
            return env.readFile(QStringLiteral("events.log")).contains(logged.toUtf8());
        }, 60000);
        ::kill(app.processId(), SIGTERM);
        // Generous for a loaded machine; a program stuck on a file never gets there.
        QVERIFY(app.waitForFinished(60000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(wasLogged, env.readFile(QStringLiteral("events.log")).constData());
    }

    // The web engine, and the OpenGL it builds a context with, come with the
    // first canvas; Qt Charts with the first chart; the calendar service's, the
    // recogniser's and the keyring's libraries with their first use: a start
    // maps none of them.
    void startsWithoutTheWebEngine() {
        test::TestEnv env;
        QProcess app;
        app.setProcessEnvironment(programEnvironment(env));
        app.start(test::appProgram(), {});
        QVERIFY(app.waitForStarted(10000));
        QVERIFY(answers(env.root()));
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Widgets"));
        for (const char *library : {"libQt6WebEngineCore", "libQt6Quick", "libGLX_mesa", "libLLVM", "libecal-2.0",
                                    "libedataserver", "libpocketsphinx", "liblapack", "libsecret-1", "libQt6Charts"})
            QVERIFY2(!mapped.contains(library), library);
        ::kill(app.processId(), SIGTERM);
        QVERIFY(app.waitForFinished(15000));
    }

    // "doduvadiv --mcp" serves from its module with Qt Core and core only.
    void mcpServesWithoutADesktopLibrary() {
        test::TestEnv env;
        QProcess server;
        server.setProcessEnvironment(programEnvironment(env));
        server.start(test::appProgram(), {"--mcp"});
        QVERIFY(server.waitForStarted(10000));
        server.write(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26",)"
                     R"("capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
                     "\n");
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 20000);
        QVERIFY(server.readLine().contains(R"("id":1)"));
        QFile maps(QStringLiteral("/proc/%1/maps").arg(server.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("doduvadiv-mcp.so"));
        QVERIFY(mapped.contains("libQt6Core"));
        for (const char *library : {"libQt6Gui", "libQt6Widgets", "libQt6WebEngineCore", "libpulse", "libecal-2.0"})
            QVERIFY2(!mapped.contains(library), library);
        server.closeWriteChannel();
        QVERIFY(server.waitForFinished(15000));
    }

    void firstThatNeverAnswersEndsTheLaterLaunch() {
        test::TestEnv env;
        QLocalServer mute;
        QVERIFY(mute.listen(SingleInstance::socketPath(env.root())));
        QProcess later;
        later.setProcessEnvironment(programEnvironment(env));
        later.start(test::appProgram(), {"doduvadiv://meeting/" + uuid});
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        QCOMPARE(later.exitCode(), 1);
        QVERIFY(later.readAllStandardError().contains(SingleInstance::notAnsweringText.toUtf8()));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAppProcess)
#include "tst_appprocess.moc"
