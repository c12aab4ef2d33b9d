#include "support/TestMain.h"
#include "PulseAudioProcessList.h"
#include "SilentSoundServer.h"
#include "audio/MeetingDetector.h"
#include "base/Async.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

// A sound server that never answers costs the reading thread nothing: reads
// happen on a worker and come back empty.
class TestPulseAudioProcessList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSilentServerGivesAnEmptyListWithoutHoldingTheLoop() {
        test::SilentSoundServer server;
        QVERIFY(server.isListening());
        test::ServerOverride over(server.address());
        PulseAudioProcessList list;
        test::LoopMeter meter;
        const auto inputs = doduvadiv::waitFor(list.running(AudioProcessList::Direction::Input));
        // The read waited about a second for the server; the loop kept turning meanwhile.
        QVERIFY2(meter.longestGapMs() < 500, qPrintable(QString::number(meter.longestGapMs())));
        QVERIFY(inputs.empty());
        QVERIFY(!list.isConnected());
        QVERIFY(server.connections() >= 1);
    }

    void detectorPollsASilentServerWhileTheLoopKeepsTurning() {
        test::TestEnv env;
        test::SilentSoundServer server;
        test::ServerOverride over(server.address());
        MeetingDetector detector(std::make_shared<PulseAudioProcessList>());
        detector.setPollInterval(0.05);
        QSignalSpy polled(&detector, &MeetingDetector::polled);
        test::LoopMeter meter;
        detector.start();
        QTRY_VERIFY_WITH_TIMEOUT(polled.size() >= 3, 20000);
        detector.stop();
        QVERIFY2(meter.longestGapMs() < 500, qPrintable(QString::number(meter.longestGapMs())));
        QVERIFY(server.connections() >= 3); // every poll really asked the server
        QVERIFY(!detector.candidateSince());
        QVERIFY(!detector.activeApp());
        QVERIFY(meter.ticks() >= 50); // three polls of about a second each, at 10 ms
    }

    // Dropping the list while a read waits on the server: the read ends on its own.
    void listGoneWhileAReadWaits() {
        test::SilentSoundServer server;
        test::ServerOverride over(server.address());
        auto list = std::make_unique<PulseAudioProcessList>();
        auto task = list->running(AudioProcessList::Direction::Output);
        list.reset();
        QVERIFY(doduvadiv::waitFor(std::move(task)).empty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPulseAudioProcessList)
#include "tst_pulseaudioprocesslist.moc"
