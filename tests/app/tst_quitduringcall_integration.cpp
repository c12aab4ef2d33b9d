// The real program, listening to a real call on the private sound server, is
// ended by SIGTERM as a logout would: it quits through its event loop and the
// meeting is kept, ended by the quit, interrupted and without a recap.
#include "support/TestMain.h"
#include "host/SingleInstance.h"

#include "platform/SpokenSamples.h"
#include "base/Async.h"
#include "records/MeetingStore.h"
#include "support/PulseTools.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using namespace doduvadiv;

class TestQuitDuringCall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        DODUVADIV_REQUIRE_AUDIO("parecord", "paplay", "espeak-ng");
    }

    void terminatedDuringACallSavesTheMeeting() {
        test::TestEnv env;
        // Set up with the command-line tool (a fake) as the ready back end, detecting calls.
        {
            QSettings settings(env.configHome() + "/Doduvadiv/Doduvadiv.conf", QSettings::IniFormat);
            settings.setValue("setupComplete", true);
            settings.setValue("autoDetect", true);
            settings.setValue("sampleMeetingSeeded", true);
            settings.setValue("aiProvider", "claudeCode");
            settings.setValue("claudeCodeReady", true);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("CLAUDE_CLI", test::fakeProgram("claude"));

        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(test::appProgram(), {});
        QVERIFY(app.waitForStarted(10000));

        // A meeting application starts recording: the running program notices the call.
        QProcess call;
        call.start("parecord", {"--client-name=ZOOM VoiceEngine", "--file-format=wav", env.tempDir() + "/call.wav"});
        QVERIFY(call.waitForStarted(5000));
        const QString log = env.path("events.log");
        auto logged = [&](const char *text) {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
        };
        QTRY_VERIFY_WITH_TIMEOUT(logged("capture started for "), 40000);
        // The others say something: a meeting with nothing heard is not kept.
        const QString sentence = test::speak(env.tempDir(), "said.wav",
                                             "We moved all the services to the new cluster last week.", 130);
        QVERIFY(!sentence.isEmpty());
        QProcess speaker;
        speaker.start("paplay", {"--device=speakers", sentence});
        QVERIFY(speaker.waitForFinished(60000));
        QTRY_VERIFY_WITH_TIMEOUT(logged("heard: "), 40000);

        ::kill(app.processId(), SIGTERM);
        // Generous: the sanitizers' exit-time leak scan of a process holding the speech model is slow.
        QVERIFY(app.waitForFinished(120000));
        test::stopProcess(call);
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        const std::vector<MeetingRecord> stored = MeetingStore(env.path("meetings")).all();
        QCOMPARE(stored.size(), size_t(1));
        const MeetingRecord &meeting = stored.front();
        QCOMPARE(meeting.endReason, std::optional<QString>(QStringLiteral("Doduvadiv quit")));
        QCOMPARE(meeting.interrupted, std::optional<bool>(true));
        QVERIFY(!meeting.summary);
        QVERIFY(!QFile::exists(env.path("in-progress.json")));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestQuitDuringCall)
#include "tst_quitduringcall_integration.moc"
