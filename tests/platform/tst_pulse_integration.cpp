/*
 * Runs the PulseAudio-backed classes against live sound servers, with real programs recording and
 * playing instead of mocks. Recorder and player child processes appear in PulseAudioProcessList,
 * which also feeds MeetingDetector; PulseCapture hands its buffers to LiveTranscriber, which
 * recognizes speech through PocketsphinxEngine. The failure tests redirect PULSE_SERVER to a path
 * with no server or to a private server they can kill and restart. Streams, buffers and
 * recognition results arrive asynchronously, so the tests mostly poll with timeouts, and data
 * shared with callbacks sits behind a mutex or in an atomic.
 */
#include "support/TestMain.h"
#include "PocketsphinxEngine.h"
#include "PulseAudioProcessList.h"
#include "PulseCapture.h"
#include "audio/CaptureFailure.h"
#include "audio/LiveTranscriber.h"
#include "audio/MeetingDetector.h"
#include "base/Async.h"
#include "platform/SpokenSamples.h"
#include "support/PulseTools.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

using namespace doduvadiv;

using doduvadiv::test::speakFestival;
using doduvadiv::test::wordsRight;

namespace {
// The name Zoom's audio client gives itself: a row of the meeting-app table.
const QString kMeetingClient = QStringLiteral("ZOOM VoiceEngine");

// A program recording from the default source under a meeting application's name.
std::unique_ptr<QProcess> startRecorder(const QString &dir, const QString &clientName) {
    auto p = std::make_unique<QProcess>();
    // The client name given here is what the process list later reports as applicationName, so it
    // decides whether the detector takes this recorder for a meeting application.
    p->start(QStringLiteral("parecord"),
             {QStringLiteral("--client-name=") + clientName, QStringLiteral("--file-format=wav"), dir + "/rec.wav"});
    // This covers only the launch of the process. Its stream reaches the server some time later,
    // which is why callers poll for it.
    p->waitForStarted(5000);
    return p;
}

// Plays a file under the given client name. The caller owns the process, and destroying a QProcess
// that still runs kills it, so the pointer must be kept for as long as the sound is needed.
std::unique_ptr<QProcess> startPlayer(const QString &file, const QString &clientName) {
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral("paplay"), {QStringLiteral("--client-name=") + clientName, file});
    p->waitForStarted(5000);
    return p;
}


// Has sox write a quiet stereo 440 Hz sine of the given length and returns its path. An empty
// string means that sox did not start, did not finish within 20 s or reported an error, so callers
// check for it.
QString tone(const QString &dir, double seconds) {
    const QString path = dir + "/tone.wav";
    QProcess p;
    p.start(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", path, "synth", QString::number(seconds), "sine", "440", "vol", "0.1"});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    return path;
}


// Pid and name must both match, so another program using the same client name does not count.
bool listed(const std::vector<AudioProcess> &list, qint64 pid, const QString &name) {
    for (const auto &p : list)
        if (p.pid == pid && p.applicationName == name)
            return true;
    return false;
}

// A second, private PulseAudio server the test may kill and bring back.
class PrivateServer {
public:
    explicit PrivateServer(bool withSink) : m_withSink(withSink) {}
    // Stops the server in the destructor body, before the members go, so the process has been
    // killed by the time its temporary directory is removed.
    ~PrivateServer() { stop(); }
    // The socket lies in a directory that lives as long as this object, so a server started again
    // after stop() has the same address and an existing ServerOverride still points at it.
    QString address() const { return "unix:" + m_dir.path() + "/native"; }
    // Launches the server and returns true only once it answers a client, or false after about 10
    // s. It can be called again after stop().
    bool start() {
        // Without daemonizing, the server stays the direct child that stop() kills, and the idle
        // time of -1 keeps it alive with no clients. Because -n skips the default startup script,
        // only the modules named here are loaded, so without the sink below there is no device at
        // all.
        QStringList args = {"--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n", "--log-level=error",
                            "--load=module-native-protocol-unix socket=" + m_dir.path() + "/native auth-anonymous=1"};
        if (m_withSink)
            args << "--load=module-null-sink sink_name=private_speakers";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home, runtime and state paths all go to the temporary directory, which keeps this
        // server's files apart from those of the shared one.
        env.insert("HOME", m_dir.path());
        env.insert("PULSE_RUNTIME_PATH", m_dir.path());
        env.insert("PULSE_STATE_PATH", m_dir.path());
        env.remove("PULSE_SERVER");
        env.remove("DBUS_SESSION_BUS_ADDRESS"); // the shared server already owns PulseAudio's bus name
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("pulseaudio", args);
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        // A started process is not yet listening on its socket, so pactl is run again and again
        // until one run succeeds.
        while (t.elapsed() < 10000) {
            QProcess info;
            QProcessEnvironment ie = QProcessEnvironment::systemEnvironment();
            // Set only for the pactl child; this process keeps its own server until a
            // ServerOverride changes it.
            ie.insert("PULSE_SERVER", address());
            info.setProcessEnvironment(ie);
            info.start("pactl", {"info"});
            info.waitForFinished(3000);
            if (info.exitCode() == 0 && info.exitStatus() == QProcess::NormalExit)
                return true;
            QTest::qWait(100);
        }
        return false;
    }
    // Kills the server outright, so clients lose their connection with no orderly shutdown. When
    // nothing runs it does nothing, so the destructor may follow an explicit stop().
    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    bool m_withSink;
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Points this process's PulseAudio clients at another server for a while.
struct ServerOverride {
    // The initializer runs before the constructor body, so the old value is read before it is
    // overwritten.
    QByteArray saved = qgetenv("PULSE_SERVER");
    explicit ServerOverride(const QString &address) { qputenv("PULSE_SERVER", address.toUtf8()); }
    ~ServerOverride() { qputenv("PULSE_SERVER", saved); }
};
} // namespace

// Each test sets up its own TestEnv. The two that use a PrivateServer talk to it through a
// ServerOverride; the rest use the server the environment already names.
class TestPulseIntegration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Lists the programs the tests launch themselves, along with Festival's text2wave for the
        // spoken sample.
        DODUVADIV_REQUIRE_AUDIO("parecord", "paplay", "pactl", "text2wave", "sox", "pulseaudio");
    }

    void processListSeesRecordersAndPlayers() {
        test::TestEnv env;
        PulseAudioProcessList list;
        auto recorder = startRecorder(env.tempDir(), kMeetingClient);
        // The tone lasts 20 s because the player must still be running after the recorder check,
        // which alone may take up to 10 s.
        const QString file = tone(env.tempDir(), 20);
        QVERIFY(!file.isEmpty());
        auto player = startPlayer(file, QStringLiteral("Doduvadiv test player"));
        // Each retry asks the server for a fresh list, so the check passes as soon as the stream
        // has registered.
        QTRY_VERIFY_WITH_TIMEOUT(listed(doduvadiv::waitFor(list.running(AudioProcessList::Direction::Input)), recorder->processId(), kMeetingClient), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(listed(doduvadiv::waitFor(list.running(AudioProcessList::Direction::Output)), player->processId(), "Doduvadiv test player"), 10000);
        for (const auto &p : doduvadiv::waitFor(list.running(AudioProcessList::Direction::Input)))
            if (p.pid == recorder->processId())
                QVERIFY(p.binary == "parecord" || p.binary == "pacat"); // parecord is pacat under another name
        // The recorder is still running here, so this shows that the two directions are kept
        // apart: a program that only records is not reported as playing.
        QVERIFY(!listed(doduvadiv::waitFor(list.running(AudioProcessList::Direction::Output)), recorder->processId(), kMeetingClient));
        test::stopProcess(*recorder);
        test::stopProcess(*player);
        QTRY_VERIFY_WITH_TIMEOUT(!listed(doduvadiv::waitFor(list.running(AudioProcessList::Direction::Input)), recorder->processId(), kMeetingClient), 10000);
    }

    void detectorReportsCallStartAndEnd() {
        test::TestEnv env;
        MeetingDetector detector(std::make_shared<PulseAudioProcessList>());
        detector.setPollInterval(0.2);
        // Much shorter than the 6 s and 20 s that the next test measures, so a whole call fits in
        // a few seconds.
        detector.startDelay = 1.0;
        detector.endDelay = 2.0;
        QStringList starts;
        int ends = 0;
        connect(&detector, &MeetingDetector::callStarted, this, [&](const QString &app) { starts.append(app); });
        connect(&detector, &MeetingDetector::callEnded, this, [&] { ++ends; });
        detector.start();

        auto recorder = startRecorder(env.tempDir(), kMeetingClient);
        // Comparing the whole list checks both that one start was reported and that the client
        // name was turned into the application's display name.
        QTRY_COMPARE_WITH_TIMEOUT(starts, QStringList{"Zoom"}, 15000);
        QVERIFY(!detector.listenOnly());
        QCOMPARE(ends, 0);
        test::stopProcess(*recorder);
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 15000);
        QVERIFY(!detector.activeApp());
        detector.stop();
    }

    // On the server's change notices the detector sleeps while no meeting
    // application runs audio, and still sees a call start and end on the
    // product's times: 6 s on the microphone, 20 s without (read on 2 s ticks).
    void detectorFollowsTheServerWithoutTicking() {
        test::TestEnv env;
        auto list = std::make_shared<PulseAudioProcessList>();
        MeetingDetector detector(list);
        QElapsedTimer clock;
        qint64 startedAt = -1;
        qint64 endedAt = -1;
        connect(&detector, &MeetingDetector::callStarted, this, [&](const QString &) { startedAt = clock.elapsed(); });
        connect(&detector, &MeetingDetector::callEnded, this, [&] { endedAt = clock.elapsed(); });
        detector.start();
        // The detector must be watching and idle before the recorder starts. Otherwise a tick left
        // over from startup, and not the server's notice, could be what finds the call.
        QTRY_VERIFY_WITH_TIMEOUT(list->isWatching(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!detector.isTicking(), 10000);

        clock.start();
        auto recorder = startRecorder(env.tempDir(), kMeetingClient);
        QTRY_VERIFY_WITH_TIMEOUT(startedAt >= 0, 30000);
        QCOMPARE(detector.activeApp(), std::optional<QString>("Zoom"));
        // Slack past the tick for the recorder's own start on a loaded machine.
        QVERIFY2(startedAt >= 6000 && startedAt <= 6000 + 2000 + 4000, qPrintable(QString::number(startedAt)));
        test::stopProcess(*recorder);
        const qint64 stoppedAt = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(endedAt >= 0, 60000);
        const qint64 silence = endedAt - stoppedAt;
        // The lower bound is half a second under 20 s because the clock is read after stopProcess
        // returns, when the recorder may already have been gone for a moment. The upper bound is
        // 20 + 2 + 4 = 26 s.
        QVERIFY2(silence >= 19500 && silence <= 20000 + 2000 + 4000, qPrintable(QString::number(silence)));
        QTRY_VERIFY_WITH_TIMEOUT(!detector.isTicking(), 10000);
        detector.stop();
    }

    void systemAudioBecomesTimedFinalSegments() {
        test::TestEnv env;
        const QString said = QStringLiteral("the project is on schedule and the project is on schedule");
        // Festival's voice: espeak-ng's formant speech is heard so poorly that
        // after the sound server's resampling the word count sat on the bound.
        const QString wav = speakFestival(env.tempDir(), "said.wav", said);
        QVERIFY(!wav.isEmpty());

        auto engine = std::make_shared<PocketsphinxEngine>();
        LiveTranscriber transcriber(engine, "en-US");
        struct Arrival {
            LiveTranscriber::Update update;
            double at; // seconds since capture started
        };
        // Guards arrivals, which the update callback fills while the test is waiting.
        std::mutex mutex;
        std::vector<Arrival> arrivals;
        QElapsedTimer clock;
        doduvadiv::waitFor(transcriber.start({}, [&](const LiveTranscriber::Update &u) {
            std::lock_guard lock(mutex);
            arrivals.push_back({u, clock.elapsed() / 1000.0});
        }));
        QVERIFY(transcriber.audioFormat());

        // The transcriber decides the audio format, so it has to be started before the capture is
        // built.
        PulseCapture capture(PulseCapture::Kind::SystemAudio, *transcriber.audioFormat());
        // Atomic because the buffer callback adds to it while the test body reads it.
        std::atomic<qint64> frames{0};
        capture.setOnBuffer([&](const AudioBuffer &b) {
            frames += b.frameCount();
            transcriber.append(b);
        });
        clock.start();
        doduvadiv::waitFor(capture.start());
        QVERIFY(capture.isRunning());
        // PulseAudio names the source that records a sink's output after the sink, with ".monitor"
        // added; this proves the capture did not open a microphone.
        QVERIFY(capture.deviceName().endsWith(".monitor"));
        QCOMPARE(capture.sourceFormat().channels, 1);

        QTest::qWait(1000); // a second of silence first
        // Segment times are on the audio clock: seconds of audio captured.
        const double playedAt = clock.elapsed() / 1000.0;
        // Both clocks are noted because arrivals are stamped in elapsed time and segments in
        // captured audio. At 16 kHz, 16000 frames make 1.0 s here, even if more time has passed
        // since the start.
        const double playedAtAudio = frames / 16000.0;
        auto player = startPlayer(wav, "Doduvadiv test speaker");
        QVERIFY(player->waitForFinished(20000));
        QTest::qWait(300); // what is still on its way from the monitor
        const double playedUntilAudio = frames / 16000.0;
        QTest::qWait(2500); // silence ends the utterance
        // The capture stops first so that no buffer is appended while the transcriber is
        // finishing.
        capture.stop();
        doduvadiv::waitFor(transcriber.stop());

        // About as much audio as time went by, at 16 kHz.
        const double seconds = clock.elapsed() / 1000.0;
        // The factor leaves room for the time taken to start and stop: if 8 s went by, more than
        // 89600 frames must have arrived.
        QVERIFY2(frames > 0.7 * seconds * 16000, qPrintable(QString::number(frames.load())));

        std::lock_guard lock(mutex);
        QString heard;
        int finals = 0;
        for (const auto &a : arrivals) {
            if (!a.update.isFinal())
                continue;
            ++finals;
            heard += a.update.text + ' ';
            QVERIFY(!a.update.text.isEmpty());
            // heard while or after the sentence played, placed inside it on the audio clock
            QVERIFY2(a.at >= playedAt, qPrintable(QString::number(a.at)));
            // Half a second is allowed at either end. If playback covered 1.0 to 5.0 s of captured
            // audio, a segment must lie within 0.5 to 5.5 s.
            QVERIFY2(a.update.start >= playedAtAudio - 0.5 && a.update.end <= playedUntilAudio + 0.5 &&
                         a.update.end > a.update.start,
                     qPrintable(QStringLiteral("%1-%2 outside %3-%4")
                                    .arg(a.update.start)
                                    .arg(a.update.end)
                                    .arg(playedAtAudio)
                                    .arg(playedUntilAudio)));
        }
        // Without this, a run that produced no final segment would pass the loop above unchecked.
        QVERIFY(finals >= 1);
        qInfo() << "heard:" << heard;
        // After two resamplings on the way through the sound server the result
        // varies from run to run; at least half of the words always came through.
        QVERIFY2(wordsRight(heard, said) >= 0.5, qPrintable(heard));
    }

    void captureFailsClearlyWithoutAServerAndStartsAgainLater() {
        test::TestEnv env;
        QTemporaryDir nowhere;
        {
            // Limited to this block, so the original server is back before the second half of the
            // test. The directory exists but holds no socket, so connecting fails.
            ServerOverride gone("unix:" + nowhere.path() + "/no-server");
            PulseCapture mic(PulseCapture::Kind::Microphone, PocketsphinxEngine::recognizerFormat());
            QElapsedTimer t;
            t.start();
            try {
                doduvadiv::waitFor(mic.start());
                QFAIL("started without a server");
            } catch (const CaptureFailure &e) {
                // Only the start is compared, as the rest is the reason given for the failure.
                QVERIFY2(e.description().startsWith("Couldn't connect to the sound server (PulseAudio: "),
                         qPrintable(e.description()));
            }
            QVERIFY(!mic.isRunning());
            PulseAudioProcessList list;
            // With no server the process list comes back empty instead of throwing, and the access
            // request below answers false.
            QVERIFY(doduvadiv::waitFor(list.running(AudioProcessList::Direction::Input)).empty());
            QVERIFY(!doduvadiv::waitFor(PulseCapture::requestAccess()));
            // Bounds the three calls together, so an unreachable server cannot leave callers
            // hanging.
            QVERIFY(t.elapsed() < 15000);
        }
        PulseCapture mic(PulseCapture::Kind::Microphone, PocketsphinxEngine::recognizerFormat());
        doduvadiv::waitFor(mic.start());
        QVERIFY(mic.isRunning());
        QCOMPARE(mic.deviceName(), "microphone");
        mic.stop();
        // A second stop in a row must do no harm and must not prevent the next start.
        mic.stop();
        doduvadiv::waitFor(mic.start()); // a stopped capture starts again
        QVERIFY(mic.isRunning());
        mic.stop();
        QVERIFY(doduvadiv::waitFor(PulseCapture::requestAccess()));
    }

    void serverWithoutDevices() {
        test::TestEnv env;
        // No sink also means no monitor source, so the server accepts connections but has nothing
        // to record. The errors below must therefore name the absent device and not a failed
        // connection.
        PrivateServer server(false);
        if (!server.start())
            DODUVADIV_SKIP_UNLESS_PROMISED("pulse", "could not start a private PulseAudio server");
        // Declared after the server and before the captures: destruction runs in reverse, so the
        // captures go first, then the old address returns, then the server stops.
        ServerOverride over(server.address());
        PulseCapture mic(PulseCapture::Kind::Microphone, PocketsphinxEngine::recognizerFormat());
        PulseCapture call(PulseCapture::Kind::SystemAudio, PocketsphinxEngine::recognizerFormat());
        try {
            doduvadiv::waitFor(mic.start());
            QFAIL("a microphone without a source");
        } catch (const CaptureFailure &e) {
            QCOMPARE(e.description(), "No microphone input");
        }
        try {
            doduvadiv::waitFor(call.start());
            QFAIL("call audio without a sink");
        } catch (const CaptureFailure &e) {
            QCOMPARE(e.description(), "No default output device");
        }
    }

    void serverGoingAwayMidCallIsReportedAndCaptureRecovers() {
        test::TestEnv env;
        PrivateServer server(true);
        if (!server.start())
            DODUVADIV_SKIP_UNLESS_PROMISED("pulse", "could not start a private PulseAudio server");
        ServerOverride over(server.address());
        PulseCapture call(PulseCapture::Kind::SystemAudio, PocketsphinxEngine::recognizerFormat());
        std::mutex mutex;
        QStringList errors;
        std::atomic<int> buffers{0};
        call.setOnBuffer([&](const AudioBuffer &) { ++buffers; });
        call.setOnError([&](const QString &text) {
            std::lock_guard lock(mutex);
            errors.append(text);
        });
        doduvadiv::waitFor(call.start());
        // Nothing is played; the null sink's monitor delivers silence, which is enough. Waiting
        // for a buffer makes sure the server dies in the middle of a working capture.
        QTRY_VERIFY_WITH_TIMEOUT(buffers > 0, 5000);
        server.stop();
        // The capture thread stops running, then reports: wait for the report.
        const auto errorCount = [&] {
            std::lock_guard lock(mutex);
            return errors.size();
        };
        // The count is taken anew on each try, and the lock is released in between so that the
        // error callback can get in.
        QTRY_COMPARE_WITH_TIMEOUT(errorCount(), 1, 5000);
        QVERIFY(!call.isRunning());
        {
            // Held for this check only, since the error callback takes the same mutex and more
            // calls on the capture follow.
            std::lock_guard lock(mutex);
            QVERIFY2(errors[0].startsWith("Couldn't keep capturing (PulseAudio: "), qPrintable(errors[0]));
        }
        call.stop();
        // The server is still down, so starting must fail with an exception and not appear to
        // work.
        QVERIFY_THROWS_EXCEPTION(CaptureFailure, doduvadiv::waitFor(call.start()));
        QVERIFY(server.start());
        // Cleared so that buffers counted before the server died cannot satisfy the wait below.
        buffers = 0;
        doduvadiv::waitFor(call.start());
        QTRY_VERIFY_WITH_TIMEOUT(buffers > 0, 5000);
        call.stop();
        std::lock_guard lock(mutex);
        // Still one: the failed start was reported by its exception, and neither the deliberate
        // stops nor the restart may reach the error callback.
        QCOMPARE(errors.size(), 1);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPulseIntegration)
#include "tst_pulse_integration.moc"
