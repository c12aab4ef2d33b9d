// Transcript, audio and sample replays on a real app model: the pace the
// playback asks for, what the replayed meeting becomes, and the failures.
#include "support/TestMain.h"
#include "support/AppModelRig.h"
#include "WrittenFile.h"

#include "model/devmodes/Replays.h"
#include "records/MeetingStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;
using doduvadiv::test::writtenFile;
using std::chrono::milliseconds;

namespace tst_replays {

// The waits a playback asked for; each one is skipped after a turn of the event loop.
struct PaceRecorder {
    // Shared, so the list filled by the lambda handed to the services is the same one the test
    // reads through the pacer.
    std::shared_ptr<QList<qint64>> waits = std::make_shared<QList<qint64>>();
    // A wait this long or longer really waits (until a stop cancels it).
    qint64 holdFrom = std::numeric_limits<qint64>::max();
    // The lambda takes a copy of holdFrom, so the threshold has to be set before this is called; a
    // later change would not reach a playback.
    std::function<QCoro::Task<void>(milliseconds, CancelToken)> pace() const {
        return [waits = waits, hold = holdFrom](milliseconds wait, CancelToken token) {
            // The wait is noted before the sleep starts, so a test can see a held wait in the list
            // while the playback is still suspended in it.
            waits->append(wait.count());
            // Ten minutes outlasts the 20 s limits the tests poll with, so within a test a held
            // wait ends only through its token.
            return sleepFor(wait.count() >= hold ? milliseconds(600'000) : milliseconds(0), token);
        };
    }
};

// An app model whose playback pace is recorded, on the shared test rig. The model is declared last
// and so destroyed first, while the pacer and the base rig it was built from still exist.
struct ReplayRig : test::AppModelRig {
    PaceRecorder pacer;
    std::unique_ptr<AppModel> model;
    explicit ReplayRig(bool configured = true, qint64 holdFrom = std::numeric_limits<qint64>::max()) {
        if (configured)
            configureProvider();
        // Set before the model is built and started. The tests count stored meetings exactly, down
        // to none, so a seeded meeting would upset them.
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        // Has to come before pace() below, which copies the threshold.
        pacer.holdFrom = holdFrom;
        AppServices s = services();
        s.timing.pace = pacer.pace();
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(s));
        QVERIFY(test::started(*model));
    }
    QString write(const QString &name, const QByteArray &bytes) const { return writtenFile(env.tempDir(), name, bytes); }
    // Each call opens a new MeetingStore on the meetings folder, so the tests look at what was
    // stored there and not at the model's live state.
    std::vector<MeetingRecord> stored() const { return MeetingStore(env.path(QStringLiteral("meetings"))).all(); }
    bool ended() const { return !model->live()->isActive(); }
};

// The stamps lie 0, 8 and 12 seconds apart, counted from zero; the expected waits in the tests are
// these gaps divided by the speed.
const QByteArray threeLines = "[00:00] Ana: We ship the ledger on Friday.\n"
                              "[00:08] Bo: The rollback flag is ready.\n"
                              "[00:20] Ana: Good, thanks everyone.\n";
} // namespace tst_replays

using namespace tst_replays;

class TestReplays : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each expected wait is the gap to the previous stamp in milliseconds, divided by the speed.
    // For threeLines at speed 4 that gives 0, 8000 / 4 = 2000 and 12000 / 4 = 3000.
    void pacingDividesTheGapsBySpeed_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<qint64>>("waits");
        QTest::newRow("speed 4") << 4.0 << threeLines << QList<qint64>{0, 2000, 3000};
        QTest::newRow("the sample's speed 2") << 2.0 << threeLines << QList<qint64>{0, 4000, 6000};
        // The pace uses the fraction although the status line cuts it: 8000 / 2.5 = 3200 and 12000
        // / 2.5 = 4800, where a speed cut to 2 would give 4000 and 6000.
        QTest::newRow("2.5 paces at 2.5") << 2.5 << threeLines << QList<qint64>{0, 3200, 4800};
        QTest::newRow("not a number reads as 4") << qQNaN() << threeLines << QList<qint64>{0, 2000, 3000};
        QTest::newRow("negative reads as 4") << -1.0 << threeLines << QList<qint64>{0, 2000, 3000};
        // The quotients are far below one millisecond and come out as 0, but a wait is still asked
        // for before each line.
        QTest::newRow("huge speed waits nothing") << 1e308 << threeLines << QList<qint64>{0, 0, 0};
        // The first gap is measured from zero, not from the first stamp: 4000 / 4 = 1000, then
        // 2000 / 4 = 500.
        QTest::newRow("first line late") << 4.0 << QByteArray("[00:04] One.\n[00:06] Two.\n") << QList<qint64>{1000, 500};
        // The file's times never run back: a stamp before the last one keeps the last.
        QTest::newRow("times going back") << 1.0 << QByteArray("[00:10] One.\n[00:02] Two.\n") << QList<qint64>{10000, 400};
    }
    void pacingDividesTheGapsBySpeed() {
        QFETCH(double, speed);
        QFETCH(QByteArray, text);
        QFETCH(QList<qint64>, waits);
        ReplayRig rig;
        rig.model->replays()->replay(rig.write("talk.txt", text), speed, false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 20000);
        // Compared only after the meeting has ended, since the list grows until then. The whole
        // list has to match, so an extra wait fails as well as a wrong one.
        QCOMPARE(*rig.pacer.waits, waits);
    }

    void statusShowsTheSpeedCut_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("status");
        QTest::newRow("4") << 4.0 << "Replaying standup.txt at 4x";
        // The fraction is dropped for display only; pacing at 2.5 still divides by 2.5.
        QTest::newRow("2.5 shows 2") << 2.5 << "Replaying standup.txt at 2x";
        QTest::newRow("0 reads as 4") << 0.0 << "Replaying standup.txt at 4x";
        QTest::newRow("infinite reads as 4") << qInf() << "Replaying standup.txt at 4x";
        // A speed too large for a 32-bit int is shown as the largest one, 2147483647, so the
        // conversion has to be bounded before it is made.
        QTest::newRow("beyond a whole number") << 1e308 << "Replaying standup.txt at 2147483647x";
    }
    void statusShowsTheSpeedCut() {
        QFETCH(double, speed);
        QFETCH(QString, status);
        // The path need not exist, because the text is built from the name and the speed alone;
        // only the last path component appears.
        QCOMPARE(Replays::replayStatus(QStringLiteral("/some/where/standup.txt"), speed), status);
    }

    void packFileReplacesTheLastExtension_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("pack");
        QTest::newRow("txt") << "/a/standup.txt" << "/a/standup.pack.json";
        QTest::newRow("wav") << "/a/standup.wav" << "/a/standup.pack.json";
        // Only the part after the last dot is replaced, so "day.one" survives. With no extension
        // at all, the row below, the suffix is simply appended.
        QTest::newRow("two dots") << "/a/day.one.wav" << "/a/day.one.pack.json";
        QTest::newRow("no extension") << "/a/standup" << "/a/standup.pack.json";
    }
    void packFileReplacesTheLastExtension() {
        QFETCH(QString, file);
        QFETCH(QString, pack);
        QCOMPARE(Replays::packFile(file), pack);
    }

    // The full road: pack title, transcript lines at the file's times, the
    // engine fed, "replay finished", a stored meeting with app "replay".
    void replayedMeetingIsStoredWithThePack() {
        ReplayRig rig;
        const QString file = rig.write("standup.txt", threeLines);
        ContextPack pack(QStringLiteral("Ledger standup"), {QStringLiteral("Ana Li"), QStringLiteral("Bo Tan")},
                         QString(), {}, rig.clock->now());
        // The pack has to be on disk next to the transcript before replay() is called, as the
        // title from it is expected as soon as the call returns.
        rig.write("standup.pack.json", QJsonDocument(pack.toJson()).toJson());
        rig.model->replays()->replay(file, 4, false);
        // Status and title are compared without a turn of the event loop, so replay() has to set
        // both before it returns.
        QCOMPARE(rig.model->live()->status(), QStringLiteral("Replaying standup.txt at 4x"));
        QCOMPARE(rig.model->live()->current()->title, QStringLiteral("Ledger standup"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 20000);
        const std::vector<MeetingRecord> stored = rig.stored();
        QCOMPARE(stored.size(), size_t(1));
        const MeetingRecord &m = stored.front();
        QCOMPARE(m.app, QStringLiteral("replay"));
        QCOMPARE(m.title, QStringLiteral("Ledger standup"));
        QCOMPARE(m.attendees, (QStringList{"Ana Li", "Bo Tan"}));
        QCOMPARE(m.endReason, std::optional<QString>("Replay finished"));
        QCOMPARE(m.transcript.size(), size_t(3));
        // The line keeps the time of its stamp, 8 seconds, although at 4x only 2 seconds were
        // asked for before it.
        QCOMPARE(m.transcript[1].time, 8.0);
        QCOMPARE(m.transcript[2].text, QStringLiteral("Good, thanks everyone."));
        const QString log = rig.log(*rig.model);
        // A missing text gives -1. Requiring a start at 0 or later and each next position to be
        // greater therefore proves that all three entries exist and stand in this order.
        const qsizetype started = log.indexOf("session started: replay");
        const qsizetype finished = log.indexOf("replay finished");
        QVERIFY(started >= 0 && finished > started);
        QVERIFY(log.indexOf("session stopped: Replay finished") > finished);
    }

    void badInputNarrowsTheReplay_data() {
        QTest::addColumn<QByteArray>("transcript");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("not UTF-8, no times") << QByteArray("\xff\xfe\x00garbage") << 1;
        QTest::newRow("a 1 MB line") << (QByteArray("[00:01] ") + QByteArray(1 << 20, 'a')) << 1;
        // The file begins with a valid line, yet none is expected: beyond the size limit the whole
        // file is refused instead of being cut to the part that fits.
        QTest::newRow("larger than any transcript") << (QByteArray("[00:01] a\n") + QByteArray(17 << 20, ' ')) << 0;
    }
    void badInputNarrowsTheReplay() {
        QFETCH(QByteArray, transcript);
        QFETCH(int, lines);
        ReplayRig rig;
        const QString file = rig.write("odd.txt", transcript);
        // A pack too large to read is left out, valid as it is.
        rig.write("odd.pack.json", "{\"meetingTitle\": \"Never read\"}" + QByteArray(2 << 20, ' '));
        rig.model->replays()->replay(file, 4, false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 20000);
        const std::vector<MeetingRecord> stored = rig.stored();
        // The line count is used only as zero or not zero: a replay that played no line leaves no
        // stored meeting, and one that played something leaves exactly one.
        QCOMPARE(int(stored.size()), lines ? 1 : 0);
        // The fallback title shows that the oversized pack was ignored, since its own title would
        // otherwise appear. With nothing stored, the live status has to be back at the waiting
        // text.
        if (lines)
            QCOMPARE(stored.front().displayTitle(), QStringLiteral("Untitled meeting"));
        else
            QCOMPARE(rig.model->live()->status(), AppModel::waitingStatus);
    }

    // A stop half-way keeps what was played, with the stop's own reason; a
    // second replay ends the first as replaced.
    void stopsEndThePlayback() {
        // With waits of 1000 ms or more held, threeLines at speed 4 skips its first wait of 0 and
        // hangs in the second of 2000, so exactly one line has been played when the stop comes.
        ReplayRig rig(true, 1000);
        rig.model->replays()->replay(rig.write("a.txt", threeLines), 4, false);
        QTRY_COMPARE_WITH_TIMEOUT(rig.pacer.waits->size(), 2, 20000);
        rig.model->live()->stop(QStringLiteral("Stopped manually"), false, true);
        QVERIFY(rig.ended());
        // Read straight after the stop, so the meeting has to be stored by the time stop()
        // returns.
        std::vector<MeetingRecord> stored = rig.stored();
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored.front().transcript.size(), size_t(1));
        QCOMPARE(stored.front().endReason, std::optional<QString>("Stopped manually"));

        rig.model->replays()->replay(rig.write("b.txt", threeLines), 4, false);
        // The pacer is shared by all replays of the rig, so the count goes on from 2: the second
        // playback adds its own 0 and 2000 and is then held too.
        QTRY_COMPARE_WITH_TIMEOUT(rig.pacer.waits->size(), 4, 20000);
        const QString first = rig.model->live()->current()->id;
        rig.model->replays()->replay(rig.write("c.txt", threeLines), 4, false);
        QVERIFY(rig.model->live()->current()->id != first);
        stored = rig.stored();
        QCOMPARE(stored.size(), size_t(2));
        // Found by id, so the test does not depend on the order in which the store returns its
        // meetings.
        const auto replaced = std::find_if(stored.begin(), stored.end(), [&](const MeetingRecord &m) { return m.id == first; });
        QVERIFY(replaced != stored.end());
        QCOMPARE(replaced->endReason, std::optional<QString>("Replaced by replay"));
        // The first playback never feeds the second meeting.
        QTest::qWait(50);
        // The third replay may have played its own first line, whose wait is 0; its second is
        // held. More than one line would mean that the replaced playback still feeds this meeting.
        QVERIFY(rig.model->live()->current()->transcript.size() <= 1);
        rig.model->live()->stop(QStringLiteral("Stopped manually"), false, true);
        // Checked without waiting: the stop has to clear the playback suspended in its ten-minute
        // wait before it returns.
        QCOMPARE(rig.model->live()->taskCount(), 0);
    }

    void sampleIsOfferedOnlyWhenItCanPlay() {
        {
            // The block destroys this rig before the configured one is built, so the two never
            // exist side by side with their settings and folders.
            ReplayRig unconfigured(false);
            QVERIFY(!unconfigured.model->replays()->canPlaySample());
            // Calling playSample() anyway has to do nothing, so the condition is kept by the
            // method itself and not only by callers that ask first.
            unconfigured.model->replays()->playSample();
            QVERIFY(!unconfigured.model->live()->isActive());
        }
        ReplayRig rig;
        QVERIFY(rig.model->replays()->canPlaySample());
        rig.model->replays()->playSample();
        LiveMeeting *live = rig.model->live();
        QVERIFY(live->isActive());
        QVERIFY(live->playingSample());
        QVERIFY(!live->saveSession());
        QCOMPARE(live->status(), QStringLiteral("Playing a sample meeting (not saved)"));
        // A running meeting withdraws the offer, so the sample cannot be started on top of itself.
        QVERIFY(!rig.model->replays()->canPlaySample());
        QCOMPARE(live->current()->title, QStringLiteral("Sample standup"));
        QCOMPARE(rig.recorder->calls.count("panel.show"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 20000);
        QCOMPARE(live->status(), QStringLiteral("Test replay finished (not saved)"));
        QVERIFY(rig.stored().empty());
        // Saving is switched off only for the length of the sample; if it stayed off, the next
        // real meeting would not be stored.
        QVERIFY(live->saveSession());
        QCOMPARE(rig.pacer.waits->first(), 0);
        QCOMPARE(rig.pacer.waits->at(1), 3000); // 6 s into the sample at double pace
    }

    // An audio file that cannot be transcribed (no speech engine here) shows the
    // failure and leaves the meeting open until something stops it.
    void audioFailureKeepsTheMeetingOpen() {
        ReplayRig rig;
        rig.model->replays()->replay(rig.write("call.wav", "not audio"));
        // This status is there when replay() returns, while the failure arrives later through the
        // event loop and has to be polled for.
        QCOMPARE(rig.model->live()->status(), QStringLiteral("Transcribing call.wav…"));
        const QString failed = QStringLiteral("Transcription failed: On-device transcription doesn't support en-US");
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->live()->status(), failed, 20000);
        QVERIFY(rig.model->live()->isActive());
        QCOMPARE(rig.recorder->errors, QStringList{"file_transcription: TranscriberError"});
        QVERIFY(rig.log(*rig.model).contains("error: " + failed));
        // Even an empty transcript ends the open meeting, because the replacement happens at the
        // start of the new replay and does not depend on any line being played.
        rig.model->replays()->replay(rig.write("next.txt", ""), 4, false);
        QVERIFY(rig.log(*rig.model).contains("session stopped: Replaced by replay"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestReplays)
#include "tst_replays.moc"
