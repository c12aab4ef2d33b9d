#include "support/TestMain.h"
#include "audio/MeetingApps.h"
#include "audio/MeetingDetector.h"
#include "base/Clock.h"
#include "support/TestEnv.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace doduvadiv;

namespace {
// Opens the reads a held list keeps waiting.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// What the sound system reports on the next reads; while `held`, a read waits
// for the gate (a sound server slow to answer) and then reports what is set then.
class FakeProcessList : public AudioProcessList {
public:
    std::vector<AudioProcess> inputs, outputs;
    int reads = 0;
    bool held = false;
    Gate gate;
    // A sound system that tells of its changes (set `watching`, call `changed`).
    bool watching = false;
    std::function<void()> changed;
    void watchChanges(std::function<void()> f) override { changed = std::move(f); }
    bool isWatching() const override { return watching; }
    QCoro::Task<std::vector<AudioProcess>> running(Direction d) override {
        ++reads;
        if (held)
            co_await qCoro(&gate, &Gate::opened);
        // A copy: QCoro moves from an lvalue that is co_returned.
        co_return std::vector<AudioProcess>(d == Direction::Input ? inputs : outputs);
    }
};

AudioProcess zoom() { return {"us.zoom.xos", "zoom", "ZOOM VoiceEngine", 4242}; }
AudioProcess firefox() { return {"", "firefox-esr", "Firefox", 5151}; }

struct Rig {
    std::shared_ptr<FakeProcessList> list = std::make_shared<FakeProcessList>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    MeetingDetector detector{list, clock};
    QStringList starts;
    int ends = 0;
    std::optional<QString> calendar;
    double t = 0;

    Rig() {
        detector.setOwnPid(1);
        QObject::connect(&detector, &MeetingDetector::callStarted, [this](const QString &app) { starts.append(app); });
        QObject::connect(&detector, &MeetingDetector::callEnded, [this] { ++ends; });
    }
    void withCalendar() {
        detector.setScheduledMeeting([this] { return calendar; });
    }
    bool polledZero = false;
    // Polls every 2 s from t = 0 up to and including `until`.
    void runUntil(double until) {
        if (!polledZero) {
            polledZero = true;
            detector.poll();
        }
        while (t + 2.0 <= until + 1e-9) {
            t += 2.0;
            clock->advance(2.0);
            detector.poll();
        }
    }
};
} // namespace

class TestMeetingDetector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableMatchesMacAndLinuxIdentities_data() {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mac zoom") << "us.zoom.xos" << "" << "" << "Zoom";
        QTest::newRow("webkit content is safari") << "com.apple.WebKit.WebContent" << "" << "" << "Safari";
        QTest::newRow("avconferenced is facetime") << "com.apple.avconferenced" << "" << "" << "FaceTime";
        QTest::newRow("prefix is case-sensitive") << "US.ZOOM.xos" << "" << "" << "";
        QTest::newRow("flatpak firefox") << "org.mozilla.firefox" << "" << "" << "Firefox";
        QTest::newRow("flatpak slack") << "com.slack.Slack" << "" << "" << "Slack";
        QTest::newRow("binary teams-for-linux") << "" << "teams-for-linux" << "" << "Teams";
        QTest::newRow("binary chrome") << "" << "chrome" << "" << "Chrome";
        QTest::newRow("binary firefox-esr") << "" << "firefox-esr" << "" << "Firefox";
        QTest::newRow("binary case ignored") << "" << "Discord" << "" << "Discord";
        QTest::newRow("zoom's voice engine") << "" << "" << "ZOOM VoiceEngine" << "Zoom";
        QTest::newRow("edge by name") << "" << "" << "Microsoft Edge" << "Edge";
        QTest::newRow("a music player") << "" << "rhythmbox" << "Rhythmbox" << "";
        QTest::newRow("binary must match whole") << "" << "firefox-helper" << "" << "";
        QTest::newRow("nothing known") << "" << "" << "" << "";
    }
    void tableMatchesMacAndLinuxIdentities() {
        QFETCH(QString, bundle);
        QFETCH(QString, binary);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const auto got = MeetingApps::displayName({bundle, binary, name, 7});
        QCOMPARE(got.value_or(QString()), expected);
    }

    void macRowsAreKeptAndNoPrefixShadowsAnother() {
        const auto &rows = MeetingApps::rows();
        int prefixes = 0;
        for (const auto &a : rows) {
            if (a.match != MeetingApps::Match::BundlePrefix)
                continue;
            ++prefixes;
            for (const auto &b : rows)
                if (&a != &b && b.match == MeetingApps::Match::BundlePrefix)
                    QVERIFY2(!b.pattern.startsWith(a.pattern), qPrintable(a.pattern + " / " + b.pattern));
        }
        QVERIFY(prefixes >= 22);
    }

    void microphoneCallStartsAfterSixSecondsAndEndsAfterTwenty() {
        test::TestEnv env;
        Rig r;
        r.list->inputs = {zoom(), zoom()}; // two streams of one application: one name
        r.runUntil(0);                     // t = 0: candidate
        QVERIFY(r.detector.candidateSince());
        r.runUntil(4);
        QVERIFY(r.starts.isEmpty());
        r.runUntil(6);
        QCOMPARE(r.starts, QStringList{"Zoom"});
        QCOMPARE(r.detector.activeApp(), std::optional<QString>("Zoom"));
        QVERIFY(!r.detector.listenOnly());
        r.runUntil(58);
        QCOMPARE(r.starts.size(), 1);
        r.list->inputs.clear(); // gone from the tick at 60
        r.runUntil(78);
        QCOMPARE(r.ends, 0);
        r.runUntil(80);
        QCOMPARE(r.ends, 1);
        QVERIFY(!r.detector.activeApp());
    }

    void listenOnlyNeedsACalendarMeeting() {
        test::TestEnv env;
        Rig r;
        r.withCalendar();
        r.list->outputs = {firefox()};
        r.runUntil(40); // playing audio without a calendar meeting never starts a call
        QVERIFY(r.starts.isEmpty());
        r.calendar = QStringLiteral("Weekly sync");
        r.runUntil(50); // candidate at 42
        QVERIFY(r.starts.isEmpty());
        r.runUntil(54);
        QCOMPARE(r.starts, QStringList{"Firefox"});
        QVERIFY(r.detector.listenOnly());
    }

    void ownProcessNeverCounts() {
        test::TestEnv env;
        Rig r;
        AudioProcess self = zoom();
        self.pid = 1;
        r.list->inputs = {self};
        r.runUntil(30);
        QVERIFY(r.starts.isEmpty());
        QVERIFY(!r.detector.candidateSince());
    }

    void oneMissedTickDoesNotEndTheCall() {
        test::TestEnv env;
        Rig r;
        r.list->inputs = {zoom()};
        r.runUntil(8);
        QCOMPARE(r.starts.size(), 1);
        r.list->inputs.clear();
        r.runUntil(10);
        QVERIFY(r.detector.silentSince());
        r.list->inputs = {zoom()};
        r.runUntil(12);
        QVERIFY(!r.detector.silentSince());
        r.runUntil(60);
        QCOMPARE(r.ends, 0);
    }

    void candidateSurvivesAChangeOfEvidence() {
        test::TestEnv env;
        Rig r;
        r.withCalendar();
        r.calendar = QStringLiteral("Planning");
        r.list->inputs = {zoom()};
        r.runUntil(0); // mic at 0
        r.list->inputs.clear();
        r.list->outputs = {zoom()};
        r.runUntil(4); // output only: threshold 12
        QVERIFY(r.starts.isEmpty());
        r.list->inputs = {zoom()};
        r.runUntil(6); // mic again: 6 s since the first sighting
        QCOMPARE(r.starts, QStringList{"Zoom"});
        QVERIFY(!r.detector.listenOnly());
    }

    void pauseHoldsFor900SecondsWhileTheMicStaysOpen() {
        test::TestEnv env;
        Rig r;
        r.list->inputs = {zoom()};
        r.runUntil(6);
        QCOMPARE(r.starts.size(), 1);
        r.detector.pauseUntilMicReleased();
        QVERIFY(!r.detector.activeApp());
        QCOMPARE(r.ends, 0); // a manual stop is not a call end
        r.runUntil(906);     // 900 s after the pause at 6
        QCOMPARE(r.starts.size(), 1);
        QVERIFY(r.detector.pausedSince());
        r.runUntil(908); // first tick after 900 s: pause over, new candidate
        QVERIFY(!r.detector.pausedSince());
        r.runUntil(912);
        QCOMPARE(r.starts.size(), 1);
        r.runUntil(914);
        QCOMPARE(r.starts.size(), 2);
    }

    void pauseEndsWhenTheApplicationLetsGo() {
        test::TestEnv env;
        Rig r;
        r.list->inputs = {zoom()};
        r.runUntil(6);
        r.detector.pauseUntilMicReleased();
        r.list->inputs.clear();
        r.runUntil(8);
        QVERIFY(!r.detector.pausedSince());
        r.list->inputs = {zoom()};
        r.runUntil(16);
        QCOMPARE(r.starts.size(), 2);
    }

    void pauseDuringTheSameCalendarMeetingHasNoLimit() {
        test::TestEnv env;
        Rig r;
        r.withCalendar();
        r.calendar = QStringLiteral("All hands");
        r.list->outputs = {firefox()};
        r.runUntil(12);
        QCOMPARE(r.starts.size(), 1);
        r.detector.pauseUntilMicReleased();
        QCOMPARE(r.detector.pausedMeeting(), std::optional<QString>("All hands"));
        r.runUntil(3000);
        QCOMPARE(r.starts.size(), 1);
        r.calendar = QStringLiteral("Next meeting"); // another meeting: the 900 s limit applies, long past
        r.runUntil(3002);
        QVERIFY(!r.detector.pausedSince());
    }

    // A slow sound server: the tick waits without holding the caller, the next
    // ticks are skipped meanwhile, and the answer is judged when it arrives.
    void aTickWaitingForTheSoundSystemIsNotRepeated() {
        test::TestEnv env;
        Rig r;
        r.list->inputs = {zoom()};
        r.runUntil(4); // candidate since 0
        r.list->held = true;
        r.t += 2.0;
        r.clock->advance(2.0);
        r.detector.poll(); // the tick at 6 waits for its read
        QVERIFY(r.detector.isPolling());
        r.clock->advance(2.0);
        r.detector.poll(); // a tick while the last one waits reads nothing
        QCOMPARE(r.list->reads, 4);
        QVERIFY(r.starts.isEmpty());
        QSignalSpy polled(&r.detector, &MeetingDetector::polled);
        Q_EMIT r.list->gate.opened();
        QTRY_COMPARE(polled.size(), 1);
        QVERIFY(!r.detector.isPolling());
        QCOMPARE(r.starts, QStringList{"Zoom"}); // judged at the tick's own time, 6 s after the candidate
        r.list->held = false;
        r.detector.poll();
        QCOMPARE(r.list->reads, 5);
    }

    // Stopping (and starting again) drops a tick still waiting: no call starts
    // from a read made before detection was switched off.
    void stopDropsATickStillWaiting() {
        test::TestEnv env;
        Rig r;
        r.list->inputs = {zoom()};
        r.runUntil(4);
        r.list->held = true;
        r.clock->advance(2.0);
        r.detector.poll();
        r.detector.stop();
        Q_EMIT r.list->gate.opened();
        QTRY_VERIFY(!r.detector.isPolling()); // the next tick reads again
        QVERIFY(r.starts.isEmpty());
        r.list->held = false;
        r.detector.poll();
        QCOMPARE(r.starts, QStringList{"Zoom"});
    }

    // The detector may go while its read is out; the answer then reaches nothing.
    void detectorGoneWhileATickWaits() {
        test::TestEnv env;
        auto list = std::make_shared<FakeProcessList>();
        list->inputs = {zoom()};
        list->held = true;
        auto detector = std::make_unique<MeetingDetector>(list);
        detector->setOwnPid(1);
        detector->poll();
        QVERIFY(detector->isPolling());
        std::weak_ptr<FakeProcessList> weak = list;
        detector.reset();
        list.reset();
        QVERIFY(!weak.expired()); // the waiting read keeps its list
        Q_EMIT weak.lock()->gate.opened();
        QTRY_VERIFY(weak.expired());
    }

    void missingCallbacksStillChangeState() {
        test::TestEnv env;
        auto list = std::make_shared<FakeProcessList>();
        auto clock = std::make_shared<ManualClock>();
        MeetingDetector d(list, clock);
        list->inputs = {zoom()};
        d.poll();
        clock->advance(6);
        d.poll();
        QCOMPARE(d.activeApp(), std::optional<QString>("Zoom"));
        list->inputs.clear();
        d.poll();
        clock->advance(20);
        d.poll();
        QVERIFY(!d.activeApp());
    }

    // Where the sound system tells of changes, the ticks pause while nothing
    // is under way and a change is read at once; a call still starts and ends
    // on its times, and without the notices the ticks run as ever.
    void ticksPauseWhileNothingRunsAudio() {
        test::TestEnv env;
        auto list = std::make_shared<FakeProcessList>();
        list->watching = true;
        auto clock = std::make_shared<ManualClock>();
        MeetingDetector d(list, clock);
        d.setOwnPid(1);
        d.setPollInterval(0.02);
        QStringList starts;
        int ends = 0;
        connect(&d, &MeetingDetector::callStarted, this, [&](const QString &app) { starts.append(app); });
        connect(&d, &MeetingDetector::callEnded, this, [&] { ++ends; });
        d.start();
        QVERIFY(list->changed);
        QTRY_VERIFY(!d.isTicking());
        int reads = list->reads;
        QTest::qWait(100);
        QCOMPARE(list->reads, reads);

        list->inputs = {zoom()};
        list->changed();
        QCOMPARE(list->reads, reads + 1);
        QVERIFY(d.candidateSince());
        QVERIFY(d.isTicking());
        clock->advance(5);
        QTest::qWait(60);
        QVERIFY(starts.isEmpty());
        clock->advance(1);
        QTRY_COMPARE(starts, QStringList{"Zoom"});
        list->inputs.clear();
        list->changed();
        QTRY_VERIFY(d.silentSince());
        clock->advance(19);
        QTest::qWait(60);
        QCOMPARE(ends, 0);
        clock->advance(1);
        QTRY_COMPARE(ends, 1);
        QTRY_VERIFY(!d.isTicking());

        // Sound from a meeting application before its calendar meeting: ticks
        // go on, so the meeting's start is seen without a change notice.
        std::optional<QString> meeting;
        d.setScheduledMeeting([&] { return meeting; });
        list->outputs = {firefox()};
        list->changed();
        QTest::qWait(100);
        QVERIFY(d.isTicking());
        QVERIFY(!d.candidateSince());
        meeting = QStringLiteral("Weekly sync");
        QTRY_VERIFY(d.candidateSince());
        clock->advance(12);
        QTRY_COMPARE(starts.size(), 2);
        QVERIFY(d.listenOnly());

        // Notices lost (the sound server went away): ticks again.
        list->outputs.clear();
        QTRY_VERIFY(d.silentSince());
        clock->advance(20);
        QTRY_COMPARE(ends, 2);
        QTRY_VERIFY(!d.isTicking());
        list->watching = false;
        list->changed();
        reads = list->reads;
        QTRY_VERIFY(list->reads >= reads + 3);
        QVERIFY(d.isTicking());
        d.stop();
        QVERIFY(!list->changed);
    }

    void startingAgainKeepsOneTimer() {
        test::TestEnv env;
        auto list = std::make_shared<FakeProcessList>();
        MeetingDetector d(list);
        d.setPollInterval(0.02);
        d.start();
        d.start();
        QCOMPARE(d.findChildren<QTimer *>().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(list->reads >= 2, 10000);
        d.stop();
        QVERIFY(!d.isRunning());
        const int reads = list->reads;
        QTest::qWait(100);
        QCOMPARE(list->reads, reads);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingDetector)
#include "tst_meetingdetector.moc"
