// The real program chooses another interface language and relaunches: the
// old process quits normally and the new one owns the single-instance socket.
#include "support/TestMain.h"
#include "host/SingleInstance.h"

#include "ProgramProbe.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/socket.h>

using namespace doduvadiv;

namespace tst_relaunch {

using test::programEnvironment;
using test::socketOwner;

QStringList commandLine(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray &part : file.readAll().split('\0'))
        if (!part.isEmpty())
            out << QString::fromLocal8Bit(part);
    return out;
}

// Ends a process that is not our child and waits until it is gone.
bool end(qint64 pid) {
    ::kill(pid_t(pid), SIGTERM);
    for (int i = 0; i < 300 && QDir(QStringLiteral("/proc/%1").arg(pid)).exists(); ++i)
        QThread::msleep(50);
    return !QDir(QStringLiteral("/proc/%1").arg(pid)).exists();
}

class TestRelaunch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void languageChangeRelaunchesTheProgram() {
        test::TestEnv env;
        QProcess first;
        first.setProcessEnvironment(programEnvironment(env));
        // The new instance inherits the old one's output: files, not pipes that close with the old one.
        first.setStandardOutputFile(env.tempDir() + "/first.out");
        first.setStandardErrorFile(env.tempDir() + "/first.err");
        first.start(test::appProgram(), {"--app-language", "de"});
        QVERIFY(first.waitForStarted(10000));
        const qint64 firstPid = first.processId();
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);

        const qint64 owner = socketOwner(env.root());
        QVERIFY(owner != 0);
        QVERIFY(owner != firstPid);
        const QStringList arguments = commandLine(owner);
        QVERIFY2(arguments.contains("--relaunched"), qPrintable(arguments.join(' ')));
        QCOMPARE(arguments.at(arguments.indexOf("--relaunched") + 1), QString::number(firstPid));
        QVERIFY(!arguments.contains("--app-language")); // no second relaunch

        const QSettings settings(env.configHome() + "/Doduvadiv/Doduvadiv.conf", QSettings::IniFormat);
        QCOMPARE(settings.value("appLanguage").toString(), QString("de"));
        QVERIFY(!settings.contains("AppleTextDirection"));
        QVERIFY(end(owner));
    }

    // A relaunch started while the old instance still runs waits for it, then
    // takes the socket instead of handing its arguments over.
    void relaunchWaitsForThePreviousInstance() {
        test::TestEnv env;
        QProcess old;
        old.setProcessEnvironment(programEnvironment(env));
        old.start(test::appProgram(), {});
        QVERIFY(old.waitForStarted(10000));
        QCOMPARE(socketOwner(env.root()), old.processId());

        QProcess fresh;
        fresh.setProcessEnvironment(programEnvironment(env));
        fresh.start(test::appProgram(), {"--relaunched", QString::number(old.processId())});
        QVERIFY(fresh.waitForStarted(10000));
        // A plain later launch would hand over and exit at once; this one waits.
        QVERIFY(!fresh.waitForFinished(1000));
        ::kill(pid_t(old.processId()), SIGTERM);
        QVERIFY(old.waitForFinished(15000));
        QCOMPARE(old.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(socketOwner(env.root()), fresh.processId(), 30000);
        ::kill(pid_t(fresh.processId()), SIGTERM);
        QVERIFY(fresh.waitForFinished(15000));
        QCOMPARE(fresh.exitCode(), 0);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRelaunch)
} // namespace tst_relaunch
#include "tst_relaunch.moc"
