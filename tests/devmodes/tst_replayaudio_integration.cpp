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
const QString firstHalf = QStringLiteral("the project is on schedule");

// The spoken sentence as WAV bytes.
QByteArray wavBytes(const QString &dir) {
    QFile f(test::speakFestival(dir, "whole.wav", sentence));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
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

    // What is no audio, or stops before its sound begins, ends in the failure
    // path: the status in the log, the meeting left open, and the failure's
    // kind (never its text) sent to product analytics.
    void unreadableAudioFails_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("wavBytesKept");
        QTest::newRow("text named .wav") << QByteArray("These are notes, not sound.\n") << 0;
        QTest::newRow("cut inside its header") << QByteArray() << 24;
    }
    void unreadableAudioFails() {
        QFETCH(QByteArray, text);
        QFETCH(int, wavBytesKept);
        test::ReplayRun run;
        QVERIFY(run.collectAnalytics());
        QByteArray bytes = text;
        if (wavBytesKept > 0) {
            const QByteArray whole = wavBytes(run.env.tempDir());
            QVERIFY(whole.size() > 1000);
            bytes = whole.left(wavBytesKept);
        }
        QVERIFY(run.start({"--replay-audio", run.write("notes.wav", bytes), "--save"}));
        QVERIFY2(run.waitFor("error: Transcription failed: Couldn't read the audio file notes.wav"),
                 run.log().constData());
        const QJsonObject error = run.waitForFirst([&] { return run.errors("file_transcription"); });
        QCOMPARE(error["kind"].toString(), QStringLiteral("Error"));
        QVERIFY(!QJsonDocument(error).toJson().contains("notes.wav"));
        QVERIFY(!run.logged("audio replay finished"));
        QVERIFY(!run.logged("session stopped"));
        QVERIFY(run.quit());
        // Still open at the quit: nothing was heard, so nothing is kept.
        QVERIFY(run.stored().empty());
        QCOMPARE(run.errors("file_transcription").size(), 1);
    }

    // A file that ends early is heard as far as it goes and kept like any
    // other replay.
    void audioCutShortKeepsWhatItHolds() {
        test::ReplayRun run;
        QVERIFY(run.collectAnalytics());
        const QByteArray whole = wavBytes(run.env.tempDir());
        QVERIFY(whole.size() > 1000);
        QVERIFY(run.start({"--replay-audio", run.write("cut.wav", whole.left(whole.size() / 2)), "--save"}));
        QVERIFY2(run.waitFor("audio replay finished"), run.log().constData());
        QVERIFY2(run.waitFor("session stopped: Replay finished"), run.log().constData());
        QCOMPARE(run.waitForFirst([&] { return run.events("meeting_ended"); })["saved"], QJsonValue(true));
        QVERIFY(run.quit());
        const std::vector<MeetingRecord> stored = run.stored();
        QCOMPARE(stored.size(), size_t(1));
        const QString heard = test::ReplayRun::text(stored.front());
        QVERIFY2(test::wordsRight(heard, firstHalf) >= 0.5, qPrintable(heard));
        QVERIFY(!run.logged("error: "));
        QVERIFY(run.errors("file_transcription").isEmpty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestReplayAudioIntegration)
#include "tst_replayaudio_integration.moc"
