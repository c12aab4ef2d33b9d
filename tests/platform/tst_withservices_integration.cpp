#include "support/TestMain.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// scripts/with-services, which `make test` runs the suite in: it either
// provides every service it promises or fails the run before any test runs.
class TestWithServices : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QString out, err;
    };

    // Runs the script afresh (its own bus, keyring and sound server), with
    // programs of `shadowDir` found before the real ones, or only those of
    // `shadowDir` when `shadowOnly`.
    static Run run(const QStringList &command, const QString &shadowDir = {}, bool shadowOnly = false) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DODUVADIV_IN_SERVICES", "DODUVADIV_SERVICES", "PULSE_SERVER", "PULSE_RUNTIME_PATH",
                                 "PULSE_STATE_PATH", "GNOME_KEYRING_CONTROL", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(name);
        if (!shadowDir.isEmpty())
            env.insert("PATH", shadowOnly ? shadowDir : shadowDir + ":" + env.value("PATH"));
        p.setProcessEnvironment(env);
        p.start("bash", QStringList{QStringLiteral(DODUVADIV_TEST_SOURCE_DIR) + "/../scripts/with-services"} + command);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    static void writeFailingProgram(const QString &dir, const QString &name) {
        QFile f(dir + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 1\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

    // Fills `dir` with links to every program of PATH but `program`.
    static void linkAllProgramsBut(const QString &dir, const QString &program) {
        for (const QString &folder : qEnvironmentVariable("PATH").split(':', Qt::SkipEmptyParts))
            for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Executable))
                if (file.fileName() != program)
                    QFile::link(file.absoluteFilePath(), dir + "/" + file.fileName()); // the first of PATH wins
    }

private Q_SLOTS:
    void initTestCase() {
        for (const char *tool : {"dbus-run-session", "gnome-keyring-daemon", "pulseaudio", "pactl"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                DODUVADIV_SKIP_UNLESS_PROMISED("pulse", "the test services are not installed (scripts/install-deps installs them)");
    }

    void promisesTheServicesItStarted() {
        const Run r = run({"sh", "-c", "echo \"$DODUVADIV_SERVICES\"; pactl info >/dev/null && echo pulse-answers"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("dbus keyring pulse desktop\npulse-answers\n"));
    }

    // The programs the X11 and notification tests start themselves: one
    // missing fails the run by name, before any test could skip for it.
    void aMissingDesktopProgramFailsTheRun_data() {
        QTest::addColumn<QString>("program");
        for (const char *program : {"Xvfb", "openbox", "xdotool", "trayer", "dunst"})
            QTest::newRow(program) << program;
    }
    void aMissingDesktopProgramFailsTheRun() {
        QFETCH(QString, program);
        QTemporaryDir shadow;
        linkAllProgramsBut(shadow.path(), program);
        const Run r = run({"sh", "-c", "echo ran"}, shadow.path(), true);
        QVERIFY2(r.exitCode != 0, qPrintable(r.err));
        QVERIFY2(r.err.contains("with-services: FAILED: " + program + " not installed (scripts/install-deps installs them)"),
                 qPrintable(r.err));
        QVERIFY(!r.out.contains("ran"));
    }

    void aServiceThatDoesNotStartFailsTheRun_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("message");
        QTest::newRow("sound server") << "pulseaudio" << "the PulseAudio server did not start";
        QTest::newRow("keyring") << "gnome-keyring-daemon" << "the Secret Service (gnome-keyring-daemon) did not start";
    }
    void aServiceThatDoesNotStartFailsTheRun() {
        QFETCH(QString, program);
        QFETCH(QString, message);
        QTemporaryDir shadow;
        writeFailingProgram(shadow.path(), program);
        const Run r = run({"sh", "-c", "echo ran"}, shadow.path());
        QVERIFY2(r.exitCode != 0, qPrintable(r.err));
        QVERIFY2(r.err.contains("with-services: FAILED: " + message), qPrintable(r.err));
        QVERIFY(!r.out.contains("ran")); // the tests never ran
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestWithServices)
#include "tst_withservices_integration.moc"
