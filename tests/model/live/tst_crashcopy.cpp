/*
 * Checks how a running meeting is copied to disk and how it is recovered from that copy after a
 * crash. The tests build a Rig with a temporary folder, a clock moved by hand and the CrashCopy
 * under test; they feed it snapshots through keepInProgressCopy or plant a copy file and call
 * recoverInProgressMeeting. Copies are written on a pool, so the tests wait for pending writes
 * before they look at the disk. The time of the last write is shared by the whole process, so both
 * Rig and the child mode reset it. For the kill test the program starts itself again as a child.
 */
#include "support/TestMain.h"
#include "model/live/CrashCopy.h"

#include "records/TestRecords.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>

using namespace doduvadiv;
using namespace std::chrono_literals;

namespace tst_crashcopy {
// Fixed, so that a stored meeting and a planted copy built from interrupted() count as the same
// meeting.
const QString id = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// Three lines, the last at 125.5 s, started at 10:00:00.
MeetingRecord interrupted() {
    MeetingRecord m(id, QStringLiteral("Pricing review"), QStringLiteral("zoom"), test::at(10), std::nullopt, {},
                    {test::line(3, "hello"), test::line(60, "the numbers"), test::line(125.5, "see you")}, {},
                    std::nullopt, std::nullopt);
    return m;
}

// The member order matters: env comes first because the members after it take their paths from it,
// and it is destroyed last, after the objects that work in its folder.
struct Rig {
    test::TestEnv env;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(test::at(10));
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>(env.root());
    CrashCopy copy{env.root(), clock, 20s, log};
    MeetingList meetings{env.path(QStringLiteral("meetings"))};

    Rig() {
        EventLog::setShared(log);
        // The last write time outlives a Rig, while each new clock starts at 10:00 again. Without
        // the reset, a write in an earlier test could hold back the first write of the next one.
        CrashCopy::lastInProgressWrite().reset();
    }
    // What is on disk once the pool's writes are done.
    QByteArray bytes() const {
        // Without the wait, the read could come before a write that was already asked for and
        // return the older content.
        copy.waitForWrites();
        return env.readFile(CrashCopy::fileName);
    }
    bool exists() const {
        copy.waitForWrites();
        return QFileInfo::exists(copy.path());
    }
    // Plants a file as an earlier run would have left it, without going through CrashCopy and its
    // interval.
    void writeCopy(const QByteArray &bytes) const { env.writeFile(CrashCopy::fileName, bytes); }
    QString logText() {
        log->flush();
        return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
    }
};

// The child mode of this program: a meeting's first line is copied, a second
// arrives within the interval, then silence until the parent kills it.
int hearTwoLinesThenFallSilent(const QString &folder) {
    CrashCopy::lastInProgressWrite().reset();
    // Uses the real clock, since nobody advances time here and the 300 ms have to pass by
    // themselves.
    CrashCopy copy(folder, std::make_shared<Clock>(), 300ms, std::make_shared<EventLog>(folder));
    MeetingRecord m = interrupted();
    // Keeps just the line at 3 s, so the first snapshot has one line and the second, with the line
    // at 4 s, has two.
    m.transcript.erase(m.transcript.begin() + 1, m.transcript.end());
    copy.keepInProgressCopy(&m, true, true);
    m.transcript.push_back(test::line(4, QStringLiteral("one more thing")));
    copy.keepInProgressCopy(&m, true, true);
    std::fputs("heard\n", stdout);
    // Output to a pipe is buffered, so without the flush the parent could wait for the word in
    // vain.
    std::fflush(stdout);
    // Keeps the process alive with a running event loop, while no further call asks for a write.
    return QCoreApplication::exec();
}

class TestCrashCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The line heard inside the interval reaches the copy once the interval
    // ends, without another line to carry it: a kill -9 in the silence after
    // it loses nothing.
    void lineBeforeASilenceSurvivesAKill() {
        Rig rig;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hear-two-lines"), rig.env.root()});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        // Ends when the word has arrived, or when nothing more comes within 20 s or the child
        // exits; the check after the loop tells these apart.
        while (!out.contains("heard") && child.waitForReadyRead(20000))
            out += child.readAllStandardOutput();
        QVERIFY(out.contains("heard"));
        const auto linesOnDisk = [&] {
            const std::optional<MeetingRecord> copy = MeetingStore::decode(rig.env.readFile(CrashCopy::fileName));
            // A copy that does not decode counts as 0 lines, so the retry below carries on instead
            // of reading an empty optional.
            return copy ? copy->transcript.size() : std::size_t(0);
        };
        QTRY_COMPARE_WITH_TIMEOUT(linesOnDisk(), std::size_t(2), 20000);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        // An end by signal is reported as CrashExit, which shows that the child did not leave
        // normally and tidy up on its way out.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        rig.copy.recoverInProgressMeeting(rig.meetings);
        QCOMPARE(rig.meetings.meetings().size(), std::size_t(1));
        QCOMPARE(rig.meetings.meetings().front().transcript.back().text, QStringLiteral("one more thing"));
    }

    void writesAtMostOncePerInterval() {
        Rig rig;
        MeetingRecord m = interrupted();
        rig.copy.keepInProgressCopy(&m, true, true); // the first call of a process always writes
        QVERIFY(rig.exists());
        // Compact: one line, no indentation.
        QVERIFY(!rig.bytes().contains('\n'));
        QCOMPARE(MeetingStore::decode(rig.bytes()), std::optional<MeetingRecord>(m));

        // Reads through bytes(), so a write just asked for has landed before the title is
        // compared.
        auto titleOnDisk = [&] { return MeetingStore::decode(rig.bytes())->title; };
        m.title = QStringLiteral("second");
        rig.clock->advance(5);
        rig.copy.keepInProgressCopy(&m, true, true);
        QCOMPARE(titleOnDisk(), QStringLiteral("Pricing review"));
        // The clock is now at 5 + 15 = 20 s and still nothing is written: the interval has to be
        // exceeded, not just reached. The next step, to 21 s, lets the write through.
        rig.clock->advance(15); // exactly 20 s after the write
        rig.copy.keepInProgressCopy(&m, true, true);
        QCOMPARE(titleOnDisk(), QStringLiteral("Pricing review"));
        rig.clock->advance(1);
        rig.copy.keepInProgressCopy(&m, true, true);
        QCOMPARE(titleOnDisk(), QStringLiteral("second"));
    }

    // The newest snapshot is the one that lands, and a removal is never undone
    // by a write that was asked for before it.
    void writesOffTheCallerAndRemovalWins() {
        Rig rig;
        MeetingRecord m = interrupted();
        // Makes the snapshot large, so that writing it takes long enough for a removal to arrive
        // in the middle.
        for (int i = 0; i < 3000; ++i)
            m.transcript.push_back(test::line(200 + i, QStringLiteral("a long meeting goes on and on, line %1").arg(i)));
        for (int round = 0; round < 20; ++round) {
            m.title = QStringLiteral("round %1").arg(round);
            // One second more than the 20 s interval, so the call below is not held back by the
            // write of the round before.
            rig.clock->advance(21);
            rig.copy.keepInProgressCopy(&m, true, true);
            // The pause grows from 0 in round 0 to 19 * 700 = 13300 microseconds in the last
            // round.
            QThread::usleep(unsigned(round) * 700); // lands the removal at different points of the write
            rig.copy.removeInProgressCopy(); // the meeting was saved while the copy was being written
            // exists() waits for the pool first, so a late write that brought the file back would
            // be caught here.
            QVERIFY2(!rig.exists(), qPrintable(m.title));
        }
        // Three snapshots are asked for without waiting in between, so an older one finishing late
        // must not overwrite the newest.
        for (const QString &title : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
            m.title = title;
            rig.clock->advance(21);
            rig.copy.keepInProgressCopy(&m, true, true);
        }
        QCOMPARE(MeetingStore::decode(rig.bytes())->title, QStringLiteral("third"));
    }

    void writesOnlyForAMeetingToKeep() {
        Rig rig;
        MeetingRecord m = interrupted();
        rig.copy.keepInProgressCopy(&m, false, false); // a test replay that is not saved
        rig.copy.keepInProgressCopy(nullptr, true, true);
        QVERIFY(!rig.exists());
        // With the second argument false, the third decides whether a copy is written. The clock
        // has not moved, so this also shows that the two refused calls did not start an interval.
        rig.copy.keepInProgressCopy(&m, false, true); // a saved replay
        QVERIFY(rig.exists());
    }

    void recoveryClosesAndSavesTheMeeting_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("plain title") << "Pricing review";
        // Titles with place markers must reach the log unchanged. If the message were built with
        // chained arg() calls, the line count could end up in the title and turn "Q%1 plan" into
        // "Q3 plan".
        QTest::newRow("title with %1") << "Q%1 plan";
        QTest::newRow("title with %L1 and %2") << "%L1 budget %2";
    }
    void recoveryClosesAndSavesTheMeeting() {
        QFETCH(QString, title);
        Rig rig;
        MeetingRecord copy = interrupted();
        copy.title = title;
        rig.writeCopy(QJsonDocument(copy.toJson()).toJson(QJsonDocument::Compact));
        rig.copy.recoverInProgressMeeting(rig.meetings);
        QVERIFY(!rig.exists());
        QCOMPARE(rig.meetings.meetings().size(), std::size_t(1));
        const MeetingRecord &saved = rig.meetings.meetings().front();
        // The end is taken from the last line heard: 125.5 s after 10:00:00 is 10:02:05 and 500
        // ms.
        QCOMPARE(saved.endedAt, std::optional<QDateTime>(test::at(10, 2, 5).addMSecs(500)));
        QCOMPARE(saved.interrupted, std::optional<bool>(true));
        QCOMPARE(saved.endReason, std::optional<QString>(CrashCopy::recoveredReason));
        QVERIFY(!saved.summary);
        QVERIFY(QFileInfo::exists(rig.meetings.store().path(id)));
        QVERIFY(rig.logText().contains(QStringLiteral("recovered meeting: ") + title + QStringLiteral(" (3 lines)")));
    }

    // Without a single line there is nothing worth recovering, so the copy goes and no record is
    // made from it.
    void emptyCopyIsDropped() {
        Rig rig;
        MeetingRecord m = interrupted();
        m.transcript.clear();
        rig.writeCopy(QJsonDocument(m.toJson()).toJson());
        rig.copy.recoverInProgressMeeting(rig.meetings);
        QVERIFY(!rig.exists());
        QVERIFY(rig.meetings.meetings().empty());
    }

    // Stale only when the stored meeting has at least as many lines; otherwise
    // the copy, which knows more, replaces it.
    void storedMeetingWinsOnlyWithAsManyLines_data() {
        QTest::addColumn<int>("storedLines");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("stored has more") << 4 << false;
        QTest::newRow("stored has as many") << 3 << false;
        QTest::newRow("stored has fewer") << 1 << true;
    }
    void storedMeetingWinsOnlyWithAsManyLines() {
        QFETCH(int, storedLines);
        QFETCH(bool, replaced);
        Rig rig;
        MeetingRecord stored = interrupted();
        // From the 3 lines of interrupted(), 4 adds one filler line, 3 changes nothing and 1 keeps
        // just the first.
        stored.transcript.resize(std::size_t(storedLines), test::line(1, "x"));
        stored.endedAt = test::at(11);
        stored.endReason = QStringLiteral("Call ended");
        rig.meetings.upsert(stored);
        rig.writeCopy(QJsonDocument(interrupted().toJson()).toJson());
        rig.copy.recoverInProgressMeeting(rig.meetings);
        QVERIFY(!rig.exists());
        QCOMPARE(rig.meetings.meetings().size(), std::size_t(1));
        // Reads the folder through a new store, so the check covers what was saved and not just
        // the list in memory.
        const MeetingRecord now = *MeetingStore(rig.meetings.store().directory()).all().begin();
        QCOMPARE(now.transcript.size(), replaced ? std::size_t(3) : std::size_t(storedLines));
        QCOMPARE(now.endReason.value_or(QString()),
                 replaced ? CrashCopy::recoveredReason : QStringLiteral("Call ended"));
    }

    void undecodableCopyIsKeptAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = QJsonDocument(interrupted().toJson()).toJson(QJsonDocument::Compact);
        QTest::newRow("truncated") << whole.left(whole.size() / 2);
        // Valid JSON that is not a meeting has to be treated like broken JSON.
        QTest::newRow("foreign") << QByteArray(R"({"hello":"world"})");
        QTest::newRow("empty") << QByteArray();
        // The explicit size keeps the leading zero byte, where a C string would already end.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3);
    }
    void undecodableCopyIsKeptAside() {
        QFETCH(QByteArray, bytes);
        Rig rig;
        rig.writeCopy(bytes);
        rig.copy.recoverInProgressMeeting(rig.meetings);
        QVERIFY(rig.meetings.meetings().empty());
        QVERIFY(!rig.exists());
        const QStringList aside =
            QDir(rig.env.root()).entryList({CrashCopy::fileName + QStringLiteral(".unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile f(rig.env.path(aside.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        // The next meeting's copy does not touch it.
        MeetingRecord m = interrupted();
        rig.copy.keepInProgressCopy(&m, true, true);
        rig.copy.waitForWrites();
        // The pattern matches both the file set aside and the new copy, hence 2.
        QCOMPARE(QDir(rig.env.root()).entryList({CrashCopy::fileName + QStringLiteral("*")}, QDir::Files).size(), 2);
    }

    // The copy goes only once its meeting is stored.
    void copyStaysWhenTheMeetingCannotBeSaved() {
        Rig rig;
        // A plain file at this path keeps the folder from being created, so saving the meeting
        // fails.
        rig.env.writeFile(QStringLiteral("blocked"), "a file where the meetings folder should be");
        MeetingList blocked(rig.env.path(QStringLiteral("blocked")));
        rig.writeCopy(QJsonDocument(interrupted().toJson()).toJson());
        rig.copy.recoverInProgressMeeting(blocked);
        QVERIFY(rig.exists());
        QVERIFY(!rig.logText().contains(QStringLiteral("recovered meeting")));
    }
};

int runCrashcopy(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Has to come before qExec, which would take the option for one of its own and reject it. The
    // three arguments are the program, the option and the folder.
    if (argc == 3 && qstrcmp(argv[1], "--hear-two-lines") == 0)
        return hearTwoLinesThenFallSilent(QString::fromLocal8Bit(argv[2]));
    TestCrashCopy tests;
    return QTest::qExec(&tests, argc, argv);
}
DODUVADIV_TEST_FUNCTION(runCrashcopy)
} // namespace tst_crashcopy

#include "tst_crashcopy.moc"
