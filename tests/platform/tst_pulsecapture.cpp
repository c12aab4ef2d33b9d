/*
 * Drives PulseCapture starts that cannot succeed and checks how each one ends: a CaptureFailure
 * with exact text when the server is silent or absent, a CancelledError when the capture is
 * stopped or destroyed first. Each test sets its ServerOverride before it creates the capture, so
 * the address is already redirected when start() runs. The two cancelling tests wait until the
 * server has counted a connection, which puts the interruption inside the start and not ahead of
 * it.
 */
#include "support/TestMain.h"
#include "PocketsphinxEngine.h"
#include "PulseCapture.h"
#include "SilentSoundServer.h"
#include "audio/CaptureFailure.h"
#include "base/Async.h"

#include <QTest>

using namespace doduvadiv;

// Starting a capture against a server that never answers: the start gives up
// with a real reason, off the owner's thread, and stop or the capture's end
// while it waits cut it short.
class TestPulseCapture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSilentServerTimesOutWithARealReason_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("microphone") << int(PulseCapture::Kind::Microphone);
        QTest::newRow("call audio") << int(PulseCapture::Kind::SystemAudio);
    }
    void aSilentServerTimesOutWithARealReason() {
        QFETCH(int, kind);
        test::SilentSoundServer server;
        test::ServerOverride over(server.address());
        PulseCapture capture(PulseCapture::Kind(kind), PocketsphinxEngine::recognizerFormat());
        test::LoopMeter meter;
        // Stays empty if the start returns normally, so the text comparison below also catches an
        // unexpected success.
        QString failure;
        try {
            doduvadiv::waitFor(capture.start());
        } catch (const CaptureFailure &e) {
            failure = e.description();
        }
        QCOMPARE(failure, QStringLiteral("Couldn't connect to the sound server (PulseAudio: timed out)"));
        QVERIFY(!capture.isRunning());
        QVERIFY(server.connections() >= 1);
        QVERIFY2(meter.longestGapMs() < 500, qPrintable(QString::number(meter.longestGapMs())));
        // Five seconds would give about 500 ticks; asking for 100 leaves room for a loaded
        // machine.
        QVERIFY(meter.ticks() >= 100); // five seconds of waiting at 10 ms
    }

    void stopDuringAStartCancelsIt() {
        test::SilentSoundServer server;
        test::ServerOverride over(server.address());
        PulseCapture capture(PulseCapture::Kind::Microphone, PocketsphinxEngine::recognizerFormat());
        bool cancelled = false;
        QString other;
        // The coroutine reaches its captures through the closure, so the lambda needs a name that
        // outlives the task; a temporary would leave dangling references after the first
        // suspension.
        auto attempt = [&]() -> QCoro::Task<void> {
            try {
                co_await capture.start();
            } catch (const CancelledError &) {
                cancelled = true;
            } catch (const Error &e) {
                other = e.description();
            }
        };
        auto task = attempt();
        QTRY_VERIFY(server.connections() >= 1);
        capture.stop();
        doduvadiv::waitFor(std::move(task));
        // If the start failed for another reason, its description becomes the failure message.
        QVERIFY2(cancelled, qPrintable(other));
        QVERIFY(!capture.isRunning());
        capture.stop(); // twice is fine
    }

    void captureGoneDuringAStart() {
        test::SilentSoundServer server;
        test::ServerOverride over(server.address());
        auto capture = std::make_unique<PulseCapture>(PulseCapture::Kind::SystemAudio,
                                                      PocketsphinxEngine::recognizerFormat());
        auto task = capture->start();
        QTRY_VERIFY(server.connections() >= 1);
        capture.reset();
        // The task is owned here and outlives the capture, so it must still finish, by throwing.
        QVERIFY_THROWS_EXCEPTION(CancelledError, doduvadiv::waitFor(std::move(task)));
    }

    void noServerAtAllIsRefused() {
        // The directory exists but is empty, so the socket path leads nowhere and the start fails
        // by refusal, not by timeout.
        QTemporaryDir nowhere;
        test::ServerOverride gone("unix:" + nowhere.path() + "/no-server");
        PulseCapture capture(PulseCapture::Kind::Microphone, PocketsphinxEngine::recognizerFormat());
        QString failure;
        try {
            doduvadiv::waitFor(capture.start());
        } catch (const CaptureFailure &e) {
            failure = e.description();
        }
        QCOMPARE(failure, QStringLiteral("Couldn't connect to the sound server (PulseAudio: Connection refused)"));
        QVERIFY(!doduvadiv::waitFor(PulseCapture::requestAccess()));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPulseCapture)
#include "tst_pulsecapture.moc"
