// The options of the application mode, run as the real program. The
// "--mcp" choice is covered by the MCP server's protocol tests; here, that
// anything else starts the application and reaches its model.
#include "support/TestMain.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

using namespace doduvadiv;

// Starts the built program as a child process and judges it from outside, by its exit status, its
// output streams and the log it writes. Two tests cover runs that print and end by themselves;
// they take away the display variables first. The third covers runs that must stay up: it prepares
// a settings file, waits for a log line that shows the model has worked, then ends the program
// with a signal. Tests with a matching _data function run once per row, and each run has its own
// TestEnv, so no state passes from one to the next.
class TestLauncher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");     // start of standard output
        QTest::addColumn<QByteArray>("err");     // contained in standard error; empty: none at all
        // The version is joined in by the compiler, so the macro has to be a string literal. The
        // two texts differ from their first letter, capital for usage and small for version, so
        // the case-sensitive prefix check in options() cannot take one for the other.
        const QByteArray usage("Doduvadiv " DODUVADIV_VERSION " - a desktop meeting copilot\n");
        const QByteArray version("doduvadiv " DODUVADIV_VERSION "\n");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QByteArray();
        QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QByteArray();
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QByteArray();
        // The version wins even when help is asked for first.
        QTest::newRow("--version after --help") << QStringList{"--help", "--version"} << 0 << version << QByteArray();
        QTest::newRow("unknown option, then help") << QStringList{"--bogus", "--help"} << 0 << usage << QByteArray();
        QTest::newRow("link and help") << QStringList{"doduvadiv://meeting/x", "--help"} << 0 << usage << QByteArray();
    }
    // The switches a user may give are all explained by --help.
    void helpListsTheUserSwitches() {
        test::TestEnv env;
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(environment);
        p.start(test::appProgram(), {"--help"});
        QVERIFY(p.waitForFinished(30000));
        const QByteArray help = p.readAllStandardOutput();
        // Each switch must stand as a word of its own: after a space, a bracket or the start of
        // the text, and not followed by a letter, digit, underscore or hyphen. So "--demo-scene"
        // in the text does not count as "--demo", nor "--setups" as "--setup".
        for (const char *option : {"--mcp", "--demo", "--demo-scene", "--section", "--setup", "--listen", "--replay",
                                   "--replay-audio", "--speed", "--save", "--ask", "--attach", "--app-language",
                                   "--benchmark", "--setups"})
            QVERIFY2(QString::fromUtf8(help).contains(
                         QRegularExpression(QStringLiteral("(^|[\\s\\[(])%1(?![\\w-])").arg(QLatin1String(option)))),
                     option);
    }

    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        test::TestEnv env;
        QProcess p;
        // Help and version never open a display: with none to reach, one would fail.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Forced, because an inherited platform such as offscreen would start without a display
        // and hide that one had been opened.
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(environment);
        p.start(test::appProgram(), arguments);
        QVERIFY(p.waitForFinished(30000));
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QByteArray stdOut = p.readAllStandardOutput();
        const QByteArray stdErr = p.readAllStandardError();
        // Only the beginning is compared, as the usage text goes on after its first line.
        QVERIFY2(stdOut.startsWith(out), stdOut.constData());
        if (err.isEmpty()) {
            // Nothing at all may be printed here; even a stray library warning fails the row.
            QCOMPARE(stdErr, QByteArray());
        } else {
            QVERIFY2(stdErr.contains(err), stdErr.constData());
            QVERIFY2(stdErr.contains("Usage: doduvadiv"), stdErr.constData());
            QCOMPARE(stdOut, QByteArray());
        }
    }

    // No argument is refused: the application starts, and the developer
    // switches ("--index-now" here) reach its model at the end of start-up.
    void otherArgumentsStartTheApplication_data() {
        // Every row carries "--index-now", since its effect in the log is what shows that the
        // arguments got through. The neighbour under test stands before or after it.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("the switch alone") << QStringList{"--index-now"};
        QTest::newRow("unknown option") << QStringList{"--bogus", "--index-now"};
        // This row and the next four are near misses of "--mcp": other case, longer word, no
        // hyphens, attached value, single hyphen. Each must start the application like any other
        // argument.
        QTest::newRow("capital MCP is no mode") << QStringList{"--MCP", "--index-now"};
        QTest::newRow("MCP with more") << QStringList{"--mcpx", "--index-now"};
        QTest::newRow("MCP without hyphens") << QStringList{"mcp", "--index-now"};
        QTest::newRow("MCP with a value") << QStringList{"--mcp=1", "--index-now"};
        QTest::newRow("MCP with one hyphen") << QStringList{"-mcp", "--index-now"};
        QTest::newRow("stray word") << QStringList{"meeting", "--index-now"};
        QTest::newRow("other scheme") << QStringList{"https://example.com", "--index-now"};
        QTest::newRow("switch with a value") << QStringList{"--index-now", "--follow-up", "1B4E28BA-2FA1-11D2-883F-0016D3CCA427"};
        // The switch comes last, so there is no following argument to take as its value.
        QTest::newRow("scene name missing") << QStringList{"--index-now", "--demo-scene"};
        QTest::newRow("developer flags with values")
            << QStringList{"--section", "ask", "--speed", "8", "--tab", "recap", "--start-task", "x", "--index-now"};
        // One word after one hyphen is no bundle of short options: "-hello" holds no "-h".
        QTest::newRow("value beginning with a hyphen") << QStringList{"--look-up", "-hello", "--index-now"};
    }
    void otherArgumentsStartTheApplication() {
        QFETCH(QStringList, arguments);
        test::TestEnv env;
        {
            // Set up, with a back end the model counts as usable (nothing answers it).
            QSettings settings(env.configHome() + "/Doduvadiv/Doduvadiv.conf", QSettings::IniFormat);
            // The inner scope matters: QSettings writes pending values to the file at the latest
            // when destroyed, which here is before the program starts and reads them.
            settings.setValue("setupComplete", true);
            settings.setValue("sampleMeetingSeeded", true);
            settings.setValue("aiProvider", "openaiCompatible");
            settings.setValue("compatibleBaseURL", "http://127.0.0.1:9/v1");
            settings.setValue("model.fast.openaiCompatible", "scripted");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(test::appProgram(), arguments);
        QVERIFY(app.waitForStarted(10000));
        // Opens the file afresh on each call, because another process is writing it. A log that
        // does not exist yet counts as not logged, so this can be polled from the start.
        auto logged = [&] {
            QFile log(env.path("events.log"));
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("background context: ");
        };
        // Also stops waiting when the program has ended, so an early exit is reported at once and
        // not after the full minute. The wait runs the event loop, which keeps app.state()
        // current.
        QTRY_VERIFY2_WITH_TIMEOUT(logged() || app.state() == QProcess::NotRunning,
                                  "the context index never ran", 60000);
        // The wait above passes on either condition; these two checks tell them apart. A program
        // that ended fails here with its error output as the message.
        QVERIFY2(app.state() == QProcess::Running, app.readAllStandardError().constData());
        QVERIFY(logged());
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
        // SIGTERM left to its default action would count as a crash exit, so this holds only if
        // the program catches the signal and quits in order.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        // Other error output is tolerated here, unlike in options().
        QVERIFY2(!app.readAllStandardError().contains("Usage: doduvadiv"), "a usage text was printed");
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
