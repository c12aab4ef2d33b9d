// An audio file through the real program: transcribed on this computer with
// "--replay-audio", and heard as call audio with "--listen" while it plays
// on the private sound server. Both meetings hold the same words; a file
// that is no audio ends in the failure path.
#include "support/TestMain.h"
#include "ReplayRun.h"

#include "platform/SpokenSamples.h"
#include "support/PulseTools.h"

using namespace doduvadiv;

namespace tst_replayaudio_integration {
// Festival's voice: espeak-ng's formant speech is heard too poorly after the
// sound server's resampling to compare two hearings of it.
const QString sentence = QStringLiteral("the project is on schedule and the project is on schedule");
} // namespace tst_replayaudio_integration

using namespace tst_replayaudio_integration;

class TestReplayAudioIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DODUVADIV_REQUIRE_AUDIO("paplay", "text2wave"); }

    void fileAndCallHearTheSameWords() {
        QTemporaryDir dir;
        const QString wav = test::speakFestival(dir.path(), "said.wav", sentence);
        QVERIFY(!wav.isEmpty());

        QString fromFile;
        {
            test::ReplayRun run;
            QVERIFY(run.start({"--replay-audio", wav, "--save"}));
            QVERIFY2(run.waitFor("audio replay finished"), run.log().constData());
            QVERIFY2(run.waitFor("session stopped: Replay finished"), run.log().constData());
            QVERIFY(run.quit());
            const std::vector<MeetingRecord> stored = run.stored();
            QCOMPARE(stored.size(), size_t(1));
            QCOMPARE(stored.front().app, QStringLiteral("replay"));
            fromFile = test::ReplayRun::text(stored.front());
        }
        QVERIFY2(test::wordsRight(fromFile, sentence) >= 0.5, qPrintable(fromFile));

        QString fromCall;
        {
            test::ReplayRun run;
            QVERIFY(run.start({"--listen"}));
            QVERIFY2(run.waitFor("capture started for manual"), run.log().constData());
            QProcess speaker;
            speaker.start("paplay", {"--device=speakers", wav});
            QVERIFY(speaker.waitForFinished(60000));
            QVERIFY2(run.waitFor("heard: "), run.log().constData());
            // The meeting is kept when the program quits under it.
            QVERIFY(run.quit());
            const std::vector<MeetingRecord> stored = run.stored();
            QCOMPARE(stored.size(), size_t(1));
            QCOMPARE(stored.front().app, QStringLiteral("manual"));
            fromCall = test::ReplayRun::text(stored.front());
        }
        QVERIFY2(test::wordsRight(fromCall, fromFile) >= 0.5, qPrintable(fromCall + " / " + fromFile));
    }

    void textNamedWavFails() {
        test::ReplayRun run;
        const QString fake = run.write("notes.wav", "These are notes, not sound.\n");
        QVERIFY(run.start({"--replay-audio", fake, "--save"}));
        QVERIFY2(run.waitFor("error: Transcription failed: "), run.log().constData());
        QVERIFY(!run.logged("audio replay finished"));
        QVERIFY(run.quit());
        // Still open at the quit: nothing was heard, so nothing is kept.
        QVERIFY(run.stored().empty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestReplayAudioIntegration)
#include "tst_replayaudio_integration.moc"
