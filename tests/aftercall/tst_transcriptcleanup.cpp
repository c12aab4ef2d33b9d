/*
 * Checks that mic lines repeating the call are dropped from a transcript and that speakers are
 * guessed from names spoken in it, first on single records, then in the once-per-user pass over
 * saved meetings. The rig's callbacks read and write its own vectors, so a test sets the input by
 * assigning those members and finds the saves there too. The pass works in the background: a test
 * stores the done flag, attaches a signal spy, starts the pass and polls for the signal before it
 * looks at the meetings.
 */
#include "model/TranscriptCleanup.h"

#include "base/Settings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace doduvadiv;

namespace {
using Line = MeetingRecord::Line;
Line call(double t, const QString &text) { return Line{t, text, std::nullopt, std::nullopt}; }
Line you(double t, const QString &text) { return Line{t, text, Line::you, std::nullopt}; }

// A fresh id per meeting matters because the rig's upsert finds the record to replace by id.
MeetingRecord meeting(const QString &title, std::vector<Line> lines, QStringList attendees = {}) {
    MeetingRecord m;
    m.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m.title = title;
    m.startedAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    m.attendees = std::move(attendees);
    m.transcript = std::move(lines);
    return m;
}

// Three mic lines that repeat the call, and a hand-off to Dana.
std::vector<Line> echoing() {
    // Each mic copy follows its call line by 0.4 to 0.6 seconds, and removing the three leaves 9 -
    // 3 = 6 lines. The mic line at 14 shares "finance" and "churn numbers" with the one at 9 but
    // has to stay, since it says something new.
    return {call(1, "Thanks everyone for joining the pricing review today"),
            you(1.6, "Thanks everyone for joining the pricing review today"),
            call(5, "The enterprise tier moves to annual billing next quarter"),
            you(5.4, "The enterprise tier moves to annual billing next quarter"),
            call(9, "We still need the churn numbers from finance before Friday"),
            you(9.5, "We still need the churn numbers from finance before Friday"),
            you(14, "I can chase finance for those churn numbers myself"),
            call(18, "Dana, go ahead with the migration plan"),
            call(21, "Sure, the migration starts with the smallest accounts")};
}
} // namespace

class TestTranscriptCleanup : public QObject {
    Q_OBJECT

    struct Rig {
        test::TestEnv env;
        // Members are initialised in the order they are declared, so the directory is made before
        // the log is constructed on the same path.
        bool made = QDir().mkpath(env.root());
        std::shared_ptr<EventLog> log = std::make_shared<EventLog>(env.root());
        std::vector<MeetingRecord> meetings;
        QStringList names;
        QStringList saved;
        // Declared last, so it is destroyed first, before the vectors its callbacks reach through
        // this. The spelled-out return type of .meetings hands out the vector itself; a deduced
        // one would be a copy.
        TranscriptCleanup cleanup{TranscriptCleanup::Services{
            .log = log,
            .meetings = [this]() -> const std::vector<MeetingRecord> & { return meetings; },
            .knownNames = [this] { return names; },
            .upsert =
                [this](const MeetingRecord &m) {
                    // The id is noted even when no stored meeting has it. A match is overwritten
                    // in place, so indexes into meetings stay valid.
                    saved.append(m.id);
                    for (MeetingRecord &stored : meetings)
                        if (stored.id == m.id)
                            stored = m;
                    return true;
                },
        }};
        // Gives an empty string while the file cannot be opened, so a test can poll before the
        // first entry is written.
        QString logText() {
            QFile file(log->path());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
    };

private Q_SLOTS:
    void echoesGoAndSpeakersAreGuessed() {
        Rig rig;
        rig.names = {"Dana Whitfield", "Omar Haddad"};
        const MeetingRecord before = meeting("Pricing review", echoing());
        const MeetingRecord after = rig.cleanup.cleanedTranscript(before);
        QCOMPARE(after.transcript.size(), before.transcript.size() - 3);
        QCOMPARE(after.title, before.title);
        // "Dana, go ahead" names whoever speaks next, and the guess is just the first name of the
        // known "Dana Whitfield".
        QCOMPARE(after.transcript.back().guess, std::optional<QString>("Dana"));
        QTRY_VERIFY(rig.logText().contains("transcript: 3 echoed mic lines removed from Pricing review"));
    }

    // Attendees come first and are parsed ("Name (address)").
    void attendeesNameTheSpeakers() {
        const MeetingRecord m =
            meeting("Sync", {call(1, "Priya, go ahead"), call(3, "Thanks, two updates from me")},
                    {"Priya Raman (priya@example.com)", "ops@example.com"});
        // The bracketed address is dropped from a name, and a bare address becomes its part before
        // the @ with a capital, here "Ops".
        QCOMPARE(TranscriptCleanup::attendeeNames(m), QStringList({"Priya Raman", "Ops"}));
        // With no known names passed in, the guess can come from the attendees alone.
        const auto cleaned = TranscriptCleanup::clean(m, {});
        QCOMPARE(cleaned.removed, 0);
        QCOMPARE(cleaned.record.transcript.back().guess, std::optional<QString>("Priya"));
    }

    void emptyTranscriptComesBackUnchanged() {
        Rig rig;
        const MeetingRecord m = meeting("Nothing said", {});
        QCOMPARE(rig.cleanup.cleanedTranscript(m), m);
        // Gives a late log entry time to show up before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!rig.logText().contains("transcript:"));
    }

    // Once per user, on the pool; only changed meetings are saved, and a
    // meeting edited meanwhile keeps its edit.
    void savedTranscriptsOnce() {
        Rig rig;
        Settings::setValue(TranscriptCleanup::doneKey, false);
        rig.meetings = {meeting("Echoing", echoing()), meeting("Clean", {call(1, "Hello there"), you(4, "Hi")}),
                        meeting("Empty", {})};
        QSignalSpy done(&rig.cleanup, &TranscriptCleanup::savedTranscriptsCleaned);
        rig.cleanup.cleanSavedTranscripts();
        QVERIFY(Settings::value(TranscriptCleanup::doneKey).toBool()); // set before the work
        rig.meetings[0].summary = MeetingSummary(); // a recap stored while the pool works
        // The pool may finish before the call returns, so the signal can
        // already be in: count it rather than wait for a new one.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QCOMPARE(rig.saved, QStringList({rig.meetings[0].id}));
        QCOMPARE(rig.meetings[0].transcript.size(), echoing().size() - 3);
        // The recap was stored after the pass had been started, so saving the shorter transcript
        // must not bring back the record as it was before.
        QVERIFY(rig.meetings[0].summary.has_value());

        rig.meetings.push_back(meeting("Added later", echoing()));
        rig.cleanup.cleanSavedTranscripts();
        // The flag set by the first call turns this one into a no-op: no second signal comes, and
        // the later meeting is not saved.
        QVERIFY(!done.wait(300));
        QCOMPARE(rig.saved.size(), 1);
    }

    // A flag stored as text, or junk, is read leniently and never crashes.
    void flagOfTheWrongType_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("runs");
        QTest::newRow("text true") << QVariant("true") << false;
        // A list does not read as a true flag, so the pass runs as if it had not been done.
        QTest::newRow("junk") << QVariant(QStringList{"x"}) << true;
    }
    void flagOfTheWrongType() {
        QFETCH(QVariant, stored);
        QFETCH(bool, runs);
        Rig rig;
        Settings::setValue(TranscriptCleanup::doneKey, stored);
        rig.meetings = {meeting("Echoing", echoing())};
        QSignalSpy done(&rig.cleanup, &TranscriptCleanup::savedTranscriptsCleaned);
        rig.cleanup.cleanSavedTranscripts();
        if (runs)
            QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        else
            QVERIFY(!done.wait(300));
    }
};

QTEST_GUILESS_MAIN(TestTranscriptCleanup)
#include "tst_transcriptcleanup.moc"
