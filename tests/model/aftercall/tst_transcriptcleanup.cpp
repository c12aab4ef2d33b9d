/*
 * Checks that microphone lines repeating the call are dropped from transcripts, that speakers are
 * guessed from names spoken in them, and that saved meetings get this treatment once. Rig joins a
 * real MeetingList, with its files on disk, to a TranscriptCleanup that holds pointers to the list
 * and to a settable set of names. Cleaning of saved meetings goes two ways: a pool thread rewrites
 * the files, then the result reaches the list when this thread runs events. The tests use that gap
 * to change meetings in between, and compare the list with the files afterwards.
 */
#include "support/TestMain.h"
#include "model/meetings/MeetingList.h"
#include "model/aftercall/TranscriptCleanup.h"

#include "base/Settings.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUuid>

using namespace doduvadiv;

namespace {
using Line = MeetingRecord::Line;
// Leaves the speaker open, so cleaning can add a guess; you() below marks the line as the user's
// own.
Line call(double t, const QString &text) { return Line{t, text, std::nullopt, std::nullopt}; }
Line you(double t, const QString &text) { return Line{t, text, Line::you, std::nullopt}; }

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
    // The echoes follow the call by 0.4 to 0.6 seconds in the same words. The line at 14 shares
    // "churn numbers" and "finance" with the call but is the user's own and must stay, so nine
    // lines become six.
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
        bool made = QDir().mkpath(env.root());
        std::shared_ptr<EventLog> log = std::make_shared<EventLog>(env.root());
        MeetingList list{env.root() + "/meetings"};
        struct Names : TranscriptCleanup::KnownNames {
            QStringList list;
            QStringList knownNames() const override { return list; }
        } names;
        int notices = 0;
        // Comes after list and notices, which it needs. It counts how often the list reports a
        // change, whatever the number of meetings in it.
        QMetaObject::Connection counting =
            QObject::connect(&list, &MeetingList::meetingsChanged, [this] { ++notices; });
        // Declared last, so it goes before the list and the names it points to.
        TranscriptCleanup cleanup{TranscriptCleanup::Neighbours{
            .log = log,
            .meetings = &list,
            .names = &names,
        }};
        // Resets the count after filling the list, so that notices afterwards holds just what the
        // cleaning caused.
        void store(const std::vector<MeetingRecord> &meetings) {
            for (const MeetingRecord &m : meetings)
                list.upsert(m);
            notices = 0;
        }
        // Tests that go on to change the list copy the record first, as the reference comes from
        // the list's own pointer.
        const MeetingRecord &shown(const QString &id) {
            const MeetingRecord *m = list.find(id);
            if (!m)
                qFatal("no meeting %s", qPrintable(id));
            return *m;
        }
        // A file that cannot be opened gives no value, which is how the tests see that a meeting
        // is deleted.
        std::optional<MeetingRecord> onDisk(const QString &id) {
            QFile file(list.store().path(id));
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return MeetingStore::decode(file.readAll());
        }
        QString logText() {
            QFile file(log->path());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
    };

private Q_SLOTS:
    void echoesGoAndSpeakersAreGuessed() {
        Rig rig;
        rig.names.list = {"Dana Whitfield", "Omar Haddad"};
        const MeetingRecord before = meeting("Pricing review", echoing());
        const MeetingRecord after = rig.cleanup.cleanedTranscript(before);
        QCOMPARE(after.transcript.size(), before.transcript.size() - 3);
        QCOMPARE(after.title, before.title);
        // The call line at 18 addresses Dana, so the next one, at 21, is taken to be hers. The
        // guess is the name as spoken, not the full "Dana Whitfield".
        QCOMPARE(after.transcript.back().guess, std::optional<QString>("Dana"));
        QTRY_VERIFY(rig.logText().contains("transcript: 3 echoed mic lines removed from Pricing review"));
    }

    // Attendees come first and are parsed ("Name (address)").
    void attendeesNameTheSpeakers() {
        const MeetingRecord m =
            meeting("Sync", {call(1, "Priya, go ahead"), call(3, "Thanks, two updates from me")},
                    {"Priya Raman (priya@example.com)", "ops@example.com"});
        QCOMPARE(TranscriptCleanup::attendeeNames(m), QStringList({"Priya Raman", "Ops"}));
        // The second argument is empty, so the guess can come from the attendees alone. Neither
        // line is from the microphone, so none is removed.
        const auto cleaned = TranscriptCleanup::clean(m, {});
        QCOMPARE(cleaned.removed, 0);
        QCOMPARE(cleaned.record.transcript.back().guess, std::optional<QString>("Priya"));
    }

    void emptyTranscriptComesBackUnchanged() {
        Rig rig;
        const MeetingRecord m = meeting("Nothing said", {});
        QCOMPARE(rig.cleanup.cleanedTranscript(m), m);
        // Leaves a late log line time to appear before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!rig.logText().contains("transcript:"));
    }

    // Once per user, on the pool; only changed meetings are written, and the
    // list changes once for all of them.
    void savedTranscriptsOnce() {
        Rig rig;
        Settings::setValue(TranscriptCleanup::doneKey, false);
        // Just the first has echoes; the other two must be left alone, one for having none and one
        // for having no lines at all.
        const std::vector<MeetingRecord> meetings = {meeting("Echoing", echoing()),
                                                     meeting("Clean", {call(1, "Hello there"), you(4, "Hi")}),
                                                     meeting("Empty", {})};
        rig.store(meetings);
        // Compact files: a rewrite would come back pretty-printed.
        for (const MeetingRecord &m : meetings) {
            QFile file(rig.list.store().path(m.id));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QJsonDocument(m.toJson()).toJson(QJsonDocument::Compact));
        }
        QSignalSpy done(&rig.cleanup, &TranscriptCleanup::savedTranscriptsCleaned);
        rig.cleanup.cleanSavedTranscripts();
        QVERIFY(Settings::value(TranscriptCleanup::doneKey).toBool()); // set before the work
        // The pool may finish before the call returns, so the signal can
        // already be in: count it rather than wait for a new one.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        // The signal carries the number of meetings changed, here 1 of 3.
        QCOMPARE(done.at(0).at(0).toInt(), 1);
        QCOMPARE(rig.notices, 1);
        const MeetingRecord &echo = rig.shown(meetings[0].id);
        QCOMPARE(echo.transcript.size(), echoing().size() - 3);
        QCOMPARE(rig.onDisk(echo.id), std::optional<MeetingRecord>(echo));
        for (const MeetingRecord &m : {meetings[1], meetings[2]}) {
            QFile file(rig.list.store().path(m.id));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Pretty-printed JSON has line breaks and the compact form has none, so their absence
            // shows that the file was not rewritten.
            QVERIFY(!file.readAll().contains('\n'));
            QCOMPARE(rig.shown(m.id), m);
        }
        QTRY_VERIFY(rig.logText().contains("transcript: 3 echoed mic lines removed from Echoing"));

        // The flag is set by now, so a meeting that does have echoes still starts no run.
        rig.store({meeting("Added later", echoing())});
        rig.cleanup.cleanSavedTranscripts();
        QVERIFY(!rig.cleanup.running());
        QVERIFY(!done.wait(300));
        QCOMPARE(rig.notices, 0);
    }

    // The user edits or deletes meetings after the pool has written them but
    // before the list shows the result: every edit stays, nothing deleted
    // comes back, and a meeting edited meanwhile gets the cleaned lines too.
    void changesWhileThePoolWorksAreKept() {
        Rig rig;
        Settings::setValue(TranscriptCleanup::doneKey, false);
        const std::vector<MeetingRecord> meetings = {meeting("Retitled", echoing()), meeting("Deleted", echoing()),
                                                     meeting("Rewritten", echoing()), meeting("Untouched", echoing())};
        rig.store(meetings);
        QSignalSpy done(&rig.cleanup, &TranscriptCleanup::savedTranscriptsCleaned);
        rig.cleanup.cleanSavedTranscripts();
        // No events run here, so the result is not shown yet: wait on the files.
        QDeadlineTimer deadline(30000);
        // The files are read while the pool may be writing them, so a missing or undecodable one
        // counts as not ready yet and is tried again.
        const auto cleanedOnDisk = [&] {
            for (const MeetingRecord &m : meetings) {
                const std::optional<MeetingRecord> stored = rig.onDisk(m.id);
                if (!stored || stored->transcript.size() != echoing().size() - 3)
                    return false;
            }
            return true;
        };
        // Sleeping blocks this thread without running events. A wait that ran them would show the
        // result in the list and close the gap this test needs.
        while (!cleanedOnDisk() && !deadline.hasExpired())
            QThread::msleep(10);
        QVERIFY(cleanedOnDisk());
        QCOMPARE(done.size(), 0);

        // Copied from a list that has not seen the result, so it still carries all nine lines. The
        // new title must stay and the lines must still end up as six.
        MeetingRecord retitled = rig.shown(meetings[0].id);
        retitled.title = "Pricing review, final";
        rig.list.upsert(retitled);
        // Deleting takes both steps: the file goes here, the list entry with setMeetings below.
        rig.list.store().remove(meetings[1].id);
        std::vector<MeetingRecord> kept;
        for (const MeetingRecord &m : rig.list.meetings())
            if (m.id != meetings[1].id)
                kept.push_back(m);
        rig.list.setMeetings(kept);
        MeetingRecord rewritten = rig.shown(meetings[2].id);
        // These lines are no longer the ones the pool cleaned, so its result must not replace
        // them.
        rewritten.transcript = {you(1, "Let me restate the plan in my own words")};
        rig.list.upsert(rewritten);

        // Polling runs the event loop, which lets the waiting result through to the list.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        const MeetingRecord &title = rig.shown(meetings[0].id);
        QCOMPARE(title.title, QStringLiteral("Pricing review, final"));
        QCOMPARE(title.transcript.size(), echoing().size() - 3);
        QCOMPARE(rig.onDisk(title.id), std::optional<MeetingRecord>(title));
        QVERIFY(!rig.list.find(meetings[1].id));
        QVERIFY(!rig.onDisk(meetings[1].id));
        QCOMPARE(rig.shown(meetings[2].id), rewritten);
        QCOMPARE(rig.onDisk(meetings[2].id), std::optional<MeetingRecord>(rewritten));
        QCOMPARE(rig.shown(meetings[3].id).transcript.size(), echoing().size() - 3);
    }

    // A flag stored as text, or junk, is read leniently and never crashes.
    void flagOfTheWrongType_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("runs");
        // The text "true" counts as done and stops the run, while a string list counts as not done
        // and lets it go ahead.
        QTest::newRow("text true") << QVariant("true") << false;
        QTest::newRow("junk") << QVariant(QStringList{"x"}) << true;
    }
    void flagOfTheWrongType() {
        QFETCH(QVariant, stored);
        QFETCH(bool, runs);
        Rig rig;
        Settings::setValue(TranscriptCleanup::doneKey, stored);
        rig.store({meeting("Echoing", echoing())});
        QSignalSpy done(&rig.cleanup, &TranscriptCleanup::savedTranscriptsCleaned);
        rig.cleanup.cleanSavedTranscripts();
        // A run is proved by its signal, a skipped one by 300 ms of silence.
        if (runs)
            QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        else
            QVERIFY(!done.wait(300));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTranscriptCleanup)
#include "tst_transcriptcleanup.moc"
