// The options of the application mode, run as the real program. The
// "--mcp" choice is covered by the MCP server's protocol tests.
#include "support/TestMain.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QTest>

using namespace doduvadiv;

class TestLauncher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");     // start of standard output
        QTest::addColumn<QByteArray>("err");     // contained in standard error; empty: none at all
        const QByteArray usage("Doduvadiv " DODUVADIV_VERSION " - a desktop meeting copilot\n");
        const QByteArray version("doduvadiv " DODUVADIV_VERSION "\n");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QByteArray();
        QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QByteArray();
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QByteArray();
        QTest::newRow("--version after --help") << QStringList{"--help", "--version"} << 0 << version << QByteArray();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QByteArray() << QByteArray("bogus");
        QTest::newRow("unknown option, then help") << QStringList{"--bogus", "--help"} << 2 << QByteArray() << QByteArray("bogus");
        QTest::newRow("capital MCP is no mode") << QStringList{"--MCP"} << 2 << QByteArray() << QByteArray("MCP");
        QTest::newRow("stray word") << QStringList{"meeting"} << 2 << QByteArray() << QByteArray("meeting");
        QTest::newRow("other scheme") << QStringList{"https://example.com"} << 2 << QByteArray() << QByteArray("https");
        QTest::newRow("link and help") << QStringList{"doduvadiv://meeting/x", "--help"} << 0 << usage << QByteArray();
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
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(environment);
        p.start(test::appProgram(), arguments);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QByteArray stdOut = p.readAllStandardOutput();
        const QByteArray stdErr = p.readAllStandardError();
        QVERIFY2(stdOut.startsWith(out), stdOut.constData());
        if (err.isEmpty()) {
            QCOMPARE(stdErr, QByteArray());
        } else {
            QVERIFY2(stdErr.contains(err), stdErr.constData());
            QVERIFY2(stdErr.contains("Usage: doduvadiv"), stdErr.constData());
            QCOMPARE(stdOut, QByteArray());
        }
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
