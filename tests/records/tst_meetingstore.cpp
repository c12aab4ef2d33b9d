/*
 * Runs a meeting store through its work on real files in a temporary folder: saving, listing,
 * updating, lending, reading ahead, keeping damaged files aside, importing old sessions and
 * surviving a killed writer. Tests put files in through the store or by hand, then compare what
 * the store returns, the bytes on disk and the event log. Where sharing matters they compare
 * addresses of transcript lines, since equal content alone cannot show that nothing was decoded
 * again. The same program also serves as the child process that saves in a loop until it is
 * killed.
 */
#include "support/TestMain.h"
#include "base/AppPaths.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "records/MeetingStore.h"
#include "records/KilledWriter.h"
#include "records/TestRecords.h"
#include "support/Fifo.h"
#include "support/FilesCannotGrow.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <thread>

using namespace doduvadiv;
using test::at;
using test::line;

// Lets a record be the type of a test data column, as the encoding test needs for addColumn and
// QFETCH. The macro has to stand at global scope, outside any namespace, and needs the fully
// qualified type name.
Q_DECLARE_METATYPE(doduvadiv::MeetingRecord)

namespace {
// Reads a file from the source tree's fixtures folder, whose path the build passes in as a string
// literal.
QByteArray fixture(const QString &name) {
    QFile f(QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/records/fixtures/") + name);
    // qFatal ends the whole run: this helper returns a value, so it cannot use QVERIFY, which
    // returns without one, and an empty array could pass for a deliberately damaged file.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Replaces the file at the path with these bytes, going around the store. The file is closed when
// f goes out of scope, so the bytes are there for the next read. A failing QVERIFY returns from
// this helper only; the calling test runs on, already marked as failed.
void writeTo(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A store whose folder is there, as the first save leaves it, for files put in by hand.
MeetingStore storeWithFolder(const QString &dir) {
    // The folder must exist before writeTo runs, because opening a QFile for writing does not
    // create missing parent folders, and merely opening a store does not make the folder either.
    AppPaths::makeOwnerOnlyDirectory(dir);
    return MeetingStore(dir);
}

// Hidden files are included so that a leftover whose name begins with a dot would show up too.
// Sorting by name lets tests compare the result with a fixed list.
QStringList entries(const QString &dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// The flush comes first so that lines just logged are in the file by the time it is read.
QString eventLog(const test::TestEnv &env) {
    EventLog::shared()->flush();
    return QString::fromUtf8(env.readFile("events.log"));
}

// A meeting of about 4,000 transcript lines (half a megabyte on disk), its
// version in the title.
MeetingRecord bigRecord(const QString &id, int version) {
    MeetingRecord m = test::minimalRecord();
    m.id = id;
    m.title = QStringLiteral("Version %1").arg(version);
    for (int i = 0; i < 4000; ++i)
        m.transcript.push_back(line(i * 4.0, QStringLiteral("Line %1: the rollout plan needs another review of the "
                                                             "database cutover before Friday")
                                                 .arg(i)));
    // The hint gets a fixed identifier because the killed-writer test rebuilds the record in
    // another process and compares it byte for byte. Nothing in this record may differ from one
    // call to the next for the same id and version.
    m.hints = {test::hint(QStringLiteral("cutover"), 5)};
    m.hints[0].id = QStringLiteral("00809DD9-68FB-4704-B5E9-E9C408BCAB35");
    return m;
}

// Child mode: saves the meeting over and over, a new version each time, until killed.
int writeLoop(const QString &dir, const QString &id) {
    MeetingStore store(dir);
    // The record is built once and only its title changes in the loop, so the process spends its
    // time saving and a kill is likely to land in a save.
    MeetingRecord m = bigRecord(id, 0);
    for (int n = 0;; ++n) {
        m.title = QStringLiteral("Version %1").arg(n);
        test::reportSave('s', n);
        // The loop has no other way out than a failed save, which becomes exit code 3.
        if (!store.save(m))
            return 3;
        test::reportSave('d', n);
    }
}
} // namespace

// Qt Test calls the private slots one by one in the order declared. A slot whose name ends in
// _data only fills the table for the slot of the same name, which then runs once for each row.
// Slots that touch the disk make their own TestEnv, so none depends on files left by another.
class TestMeetingStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Opening and reading create nothing; the first save makes the folder
    // and its missing parents owner-only.
    void emptyOrMissingFolder() {
        test::TestEnv env;
        const QString dir = env.path("a/b/meetings");
        MeetingStore store(dir);
        QVERIFY(store.all().empty());
        // The topmost missing parent is checked, so a store that made even part of the path while
        // reading would fail here.
        QVERIFY(!QFileInfo::exists(env.path("a")));
        QVERIFY(store.save(test::minimalRecord()));
        for (const QString &made : {env.path("a"), env.path("a/b"), dir}) {
            QVERIFY(QFileInfo(made).isDir());
            // In Qt's permission flags the mask 0x0077 covers read, write and execute for group
            // (0x0070) and others (0x0007). The result must be no flags at all, for the two
            // parents as well as the folder itself.
            QCOMPARE(QFileInfo(made).permissions() & 0x0077, QFileDevice::Permissions());
        }
        // With the folder gone, records listed or saved earlier must not be answered from memory.
        QDir(dir).removeRecursively();
        QVERIFY(store.all().empty());
    }

    // Puts one good meeting among files that fail in different ways: not JSON, cut short, a wrong
    // type, a missing field, an array instead of an object, an empty file, and names without the
    // lower-case .json ending. One bad file must not stop the listing or hide the good one.
    void allSkipsWhatIsNotAMeeting() {
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        const QString dir = store.directory();
        writeTo(dir + "/7B0C1E52-3F0A-4C43-9E53-6E4A0D9B1A01.json", fixture("meeting-valid.json"));
        writeTo(dir + "/notes.txt", "plain text");
        writeTo(dir + "/EE0C1E52-3F0A-4C43-9E53-6E4A0D9B1A01.json", fixture("meeting-not-json.json"));
        writeTo(dir + "/EE0C1E52-3F0A-4C43-9E53-6E4A0D9B1A02.json", fixture("meeting-truncated.json"));
        writeTo(dir + "/EE0C1E52-3F0A-4C43-9E53-6E4A0D9B1A03.json", fixture("meeting-wrong-type.json"));
        writeTo(dir + "/EE0C1E52-3F0A-4C43-9E53-6E4A0D9B1A04.json", fixture("meeting-missing-field.json"));
        writeTo(dir + "/EE0C1E52-3F0A-4C43-9E53-6E4A0D9B1A05.json", "[]");
        writeTo(dir + "/EE0C1E52-3F0A-4C43-9E53-6E4A0D9B1A06.json", "");
        // This file and the next hold the same valid meeting under names that do not end in .json
        // as written, so their content gives no reason to reject them. The listing must still have
        // exactly one record.
        writeTo(dir + "/old.json.imported", fixture("meeting-valid.json"));
        writeTo(dir + "/UPPER.JSON", fixture("meeting-valid.json"));
        // The names are noted before the listing, to be compared afterwards.
        const QStringList before = entries(dir);
        const std::vector<MeetingRecord> all = store.all();
        QCOMPARE(all.size(), size_t(1));
        QCOMPARE(all[0].title, QStringLiteral("Fixture meeting"));
        QCOMPARE(all[0].transcript, std::vector<MeetingRecord::Line>{line(1.5, "Hello")});
        // Nothing is moved or deleted by reading.
        QCOMPARE(entries(dir), before);
    }

    // What all() kept is decoded again once its file changes, and a file
    // gone is gone, whoever changed the folder; copies share what was kept.
    void allFollowsFilesChangedBehindIt() {
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        MeetingRecord a = test::minimalRecord(at(9));
        MeetingRecord b = test::minimalRecord(at(10));
        b.id = JSON::newUUID();
        QVERIFY(store.save(a));
        QVERIFY(store.save(b));
        // The first listing gives the store something to keep. Without it the later calls would
        // read the files for the first time and show nothing about noticing changes. The newer b,
        // at 10, comes before a, at 9.
        QCOMPARE(store.all(), (std::vector<MeetingRecord>{b, a}));
        a.title = QStringLiteral("Edited elsewhere");
        writeTo(store.path(a.id), MeetingStore::encode(a));
        QVERIFY(QFile::remove(store.path(b.id)));
        // The copy is taken after the files changed but before the store has listed them again, so
        // it starts from outdated kept records. Both it and the original must notice the edit and
        // the removal.
        const MeetingStore copy = store;
        QCOMPARE(copy.all(), std::vector<MeetingRecord>{a});
        QCOMPARE(store.all(), std::vector<MeetingRecord>{a});
    }

    // Records lent to their owner come back from it while their files are
    // unchanged (the same lines, not decoded again), only in the version
    // lent; a changed file, another version or a record that differs from
    // its file is read from the file.
    void lentRecordsComeBackFromTheirOwner() {
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        std::vector<MeetingRecord> saved;
        for (int i = 0; i < 4; ++i) {
            MeetingRecord m = test::meeting(JSON::newUUID(), {QStringLiteral("line %1").arg(i)});
            m.startedAt = at(9 + i);
            m.hints = {test::hint(QStringLiteral("cutover"), 5)};
            QVERIFY(store.save(m));
            // Each record starts an hour after the one before and goes in at the front, so saved
            // ends up newest first, the order in which all() returns them. Index 0 is the meeting
            // at 12, index 3 the one at 9.
            saved.insert(saved.begin(), m);
        }
        std::vector<MeetingRecord> held = store.all();
        QCOMPARE(held, saved);
        // The owner's copy of the third differs from its file (a failed save).
        held[2].title = QStringLiteral("Edited, not saved");
        // Versions run parallel to the records: held[0] is lent as version 11, held[3] as version
        // 14. The lender below uses the same indices.
        const std::vector<quint64> versions{11, 12, 13, 14};
        store.lend(held, versions);
        // The last is changed behind the store; the second's owner holds a later version.
        saved[3].title = QStringLiteral("Edited elsewhere");
        writeTo(store.path(saved[3].id), MeetingStore::encode(saved[3]));
        QStringList asked;
        // Plays the owner: notes every id it is asked for, and hands back a pointer into held only
        // if id and version both match. Index 1 is refused even when they match, standing for an
        // owner that has moved on, so the store must fall back to the file. The pointers stay
        // valid only while held is not changed.
        const auto lender = [&](const QString &id, quint64 version) -> const MeetingRecord * {
            asked.append(id);
            for (std::size_t i = 0; i < held.size(); ++i)
                if (held[i].id == id && versions[i] == version && i != 1)
                    return &held[i];
            return nullptr;
        };
        const std::vector<MeetingRecord> again = store.all(lender);
        // The result matches the files whatever the source of each record: 0 from the owner, 1
        // refused and read, 2 read because the owner's title differs from the file, 3 read because
        // its file changed.
        QCOMPARE(again, saved);
        asked.sort();
        QStringList lent{saved[0].id, saved[1].id};
        lent.sort();
        // The owner is asked for the first two only. The third was never equal to its file and the
        // fourth's file is no longer the one lent, so asking for either could bring back a wrong
        // record. Both lists are sorted since the order of asking does not matter.
        QCOMPARE(asked, lent);
        // The same address means the owner's lines were shared rather than decoded into new ones.
        // The next check is the opposite case: the refused record has lines of its own.
        QCOMPARE(&again[0].transcript.lines(), &held[0].transcript.lines());
        QVERIFY(&again[1].transcript.lines() != &held[1].transcript.lines());
        // Without a lender the lent files are read again.
        store.lend(again, versions);
        std::vector<MeetingRecord> read = store.all();
        QCOMPARE(read, saved);
        QVERIFY(&read[0].transcript.lines() != &again[0].transcript.lines());

        // Lent in place, a record takes the store's equal copy (its own
        // hints are let go), and comes back as before.
        const Hint *ownHints = read[0].hints.data();
        // Works on the caller's own vector, so the records may change which memory they use but
        // not what they say. The address of the hints noted before the call shows the exchange,
        // which comparing by value cannot.
        store.lendInPlace(read, versions);
        QCOMPARE(read, saved);
        QVERIFY(read[0].hints.data() != ownHints);
        // The lender looks into held, so held must now be the records just lent in place for it to
        // hand those out.
        held = read;
        QCOMPARE(store.all(lender), saved);
    }

    // A store made after a read ahead of its folder answers from the files
    // as they are then, not as the read found them.
    void aReadAheadIsTakenAsTheFilesAreNow() {
        test::TestEnv env;
        const QString dir = env.path("meetings");
        MeetingStore writer = storeWithFolder(dir);
        MeetingRecord a = test::minimalRecord(at(9));
        MeetingRecord b = test::minimalRecord(at(10));
        b.id = JSON::newUUID();
        QVERIFY(writer.save(a));
        QVERIFY(writer.save(b));
        // The trailing slash spells the folder differently from the path the taker opens below,
        // though both mean the same place.
        MeetingStore::readAhead(dir + QStringLiteral("/"));
        a.title = QStringLiteral("Edited after the read");
        writeTo(writer.path(a.id), MeetingStore::encode(a));
        QVERIFY(QFile::remove(writer.path(b.id)));
        // With this file all three kinds of change have happened since the read: a was edited, b
        // removed and c added. The taker must list c and a, newest first, with a's new title.
        MeetingRecord c = test::minimalRecord(at(11));
        c.id = JSON::newUUID();
        writeTo(writer.path(c.id), MeetingStore::encode(c));
        const MeetingStore taker(dir);
        QCOMPARE(taker.all(), (std::vector<MeetingRecord>{c, a}));
        // Taken once: a later store reads for itself.
        QCOMPARE(MeetingStore(dir).all(), (std::vector<MeetingRecord>{c, a}));
    }

    // The list read ahead of the lines: every record as all() has it, its
    // transcript unread (the store's own files are read up to it, others
    // whole and their lines counted); taken once.
    void theListComesBeforeTheLines() {
        test::TestEnv env;
        const QString dir = env.path("meetings");
        MeetingStore writer = storeWithFolder(dir);
        MeetingRecord spoken = test::fullRecord();
        // The spaces around and between these words make the text unlike its trimmed form, so any
        // tidying on the way through the file would show when records are compared.
        spoken.transcript = {line(1, QStringLiteral("  two  words ")), line(2, QStringLiteral("and three more"), "You")};
        MeetingRecord silent = test::minimalRecord(at(8));
        silent.transcript.clear();
        QVERIFY(writer.save(spoken));
        QVERIFY(writer.save(silent));
        // Written by another program: compact, its keys in another order.
        MeetingRecord foreign = test::minimalRecord(at(7));
        foreign.id = JSON::newUUID();
        foreign.transcript = {line(1, QStringLiteral("one two")), line(2, QStringLiteral("three"), "You")};
        writeTo(writer.path(foreign.id), QJsonDocument(foreign.toJson()).toJson(QJsonDocument::Compact));

        MeetingStore::readAhead(dir);
        const MeetingStore taker(dir);
        std::optional<QFuture<std::vector<MeetingRecord>>> ahead = taker.takeListedAhead();
        QVERIFY(ahead);
        // The list can be taken only once, so the second call gets nothing. The future is moved
        // out of the store, and its result is in turn taken by takeResult, which leaves the future
        // empty.
        QVERIFY(!taker.takeListedAhead());
        ahead->waitForFinished();
        const std::vector<MeetingRecord> listed = ahead->takeResult();
        const std::vector<MeetingRecord> whole = taker.all();
        QCOMPARE(listed.size(), size_t(3));
        QCOMPARE(whole.size(), size_t(3));
        // Having given away the list read ahead does not use up listed(), which still yields all
        // three records.
        QCOMPARE(taker.listed().size(), size_t(3));
        for (size_t i = 0; i < whole.size(); ++i) {
            QVERIFY(listed[i].transcript.isUnread());
            // A record with unread lines never equals the whole one, so it cannot pass for a
            // meeting that has no lines. Giving the whole record the same unread transcript then
            // shows that all other fields agree.
            QVERIFY(!(listed[i] == whole[i]));
            MeetingRecord withoutLines = whole[i];
            withoutLines.transcript = listed[i].transcript;
            QCOMPARE(listed[i], withoutLines);
        }
        // Records 0 and 1 are the store's own files, read only up to the transcript, so their word
        // counts are unknown. Record 2 is the compact file, which had to be read whole: "one two"
        // and "three" give 3 words, and the line spoken by "You" sets hasYourVoice.
        QVERIFY(!listed[0].wordCountKnown() && !listed[1].wordCountKnown());
        QVERIFY(listed[2].wordCountKnown());
        QCOMPARE(listed[2].wordCount(), qint64(3));
        QVERIFY(listed[2].hasYourVoice());
        // Another store on the folder has no list ahead.
        QVERIFY(!MeetingStore(dir).takeListedAhead());
    }

    // A record whose lines were never read is written with the lines its
    // file holds: an edit made from the list loses no transcript.
    void unreadLinesAreTheStoredOnes() {
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        const MeetingRecord stored = test::fullRecord();
        QVERIFY(store.save(stored));
        // The listed record has its transcript still unread. Saving it has to fetch the lines from
        // the file it is about to replace.
        MeetingRecord renamed = store.listed().at(0);
        renamed.title = QStringLiteral("Renamed from the list");
        QVERIFY(store.save(renamed));
        MeetingRecord expected = stored;
        expected.title = renamed.title;
        QCOMPARE(store.all(), std::vector<MeetingRecord>{expected});
        // A fresh store has kept nothing, so this checks what is on disk, while the line before
        // checks what the first store answers.
        QCOMPARE(MeetingStore(store.directory()).all(), std::vector<MeetingRecord>{expected});

        // The same through update(), whose change hands back the listed record.
        renamed.title = QStringLiteral("Renamed again");
        // The change ignores the record it is given and returns the one from the list, whose lines
        // are unread. The store must fill them in here too and not take them for an emptied
        // transcript.
        QVERIFY(store.update(stored.id, [&](MeetingRecord) { return renamed; }));
        expected.title = renamed.title;
        QCOMPARE(MeetingStore(store.directory()).all(), std::vector<MeetingRecord>{expected});

        // With no file to take the lines from, nothing is written.
        MeetingRecord orphan = renamed;
        orphan.id = JSON::newUUID();
        // The save has to fail and leave no file. Writing an empty transcript instead would turn
        // lines that are merely unread into lines that are lost.
        QVERIFY(!store.save(orphan));
        QVERIFY(!QFile::exists(store.path(orphan.id)));
    }

    // The file name is hidden and is no UUID, yet the meeting is listed, and its id comes from the
    // content and not from the name.
    void hiddenFilesAndForeignNamesAreListedUnderTheirOwnId() {
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        writeTo(store.directory() + "/.synced-copy.json", fixture("meeting-valid.json"));
        const std::vector<MeetingRecord> all = store.all();
        QCOMPARE(all.size(), size_t(1));
        QCOMPARE(all[0].id, QStringLiteral("7B0C1E52-3F0A-4C43-9E53-6E4A0D9B1A01"));
    }

    // Saves in the order 9, 11, 10, which is neither ascending nor descending, so a listing in
    // order of saving or its reverse could not pass.
    void newestFirstAndStable() {
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        for (int hour : {9, 11, 10}) {
            MeetingRecord m = test::minimalRecord(at(hour));
            m.title = QString::number(hour);
            QVERIFY(store.save(m));
        }
        QStringList titles;
        for (const MeetingRecord &m : store.all())
            titles << m.title;
        QCOMPARE(titles, QStringList({"11", "10", "9"}));
    }

    // Saving twice under one id leaves one file with the second content, and nothing else in the
    // folder. Removing a meeting that is already gone counts as success, so callers need not check
    // first.
    void saveReplacesAndDeleteForgets() {
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        MeetingRecord m = test::fullRecord();
        QVERIFY(store.save(m));
        m.title = QStringLiteral("Second version");
        QVERIFY(store.save(m));
        QCOMPARE(entries(store.directory()), QStringList{m.id + ".json"});
        QCOMPARE(store.all(), std::vector<MeetingRecord>{m});
        // An identifier in lower case leads to the same file as the original one. Otherwise one
        // meeting could end up in two files on a file system that tells case apart.
        QCOMPARE(store.path(m.id.toLower()), store.directory() + "/" + m.id + ".json");

        const MeetingRecord other = test::minimalRecord(at(8));
        QVERIFY(store.save(other));
        QCOMPARE(store.all().size(), size_t(2));
        QVERIFY(store.remove(other.id));
        QVERIFY(store.remove(other.id)); // already gone: nothing to do
        QCOMPARE(store.all(), std::vector<MeetingRecord>{m});

        // The file is pretty-printed with sorted keys and ISO-8601 dates.
        const QByteArray bytes = env.readFile("meetings/" + m.id + ".json");
        // The four spaces are the indent of a top-level key, and "answerScore" before "app" shows
        // the sorted order. Later tests cut the file apart by these same patterns.
        QVERIFY(bytes.contains("\n    \"answerScore\": {"));
        QVERIFY(bytes.indexOf("\"answerScore\"") < bytes.indexOf("\"app\""));
        QVERIFY(bytes.contains("\"startedAt\": \"2026-03-02T09:00:00Z\""));
    }

    // update() changes the file as it is now, and writes nothing for a
    // meeting that is gone, unreadable, or that the change leaves alone.
    // The file form is QJsonDocument's indented form of toJson() byte for
    // byte, for plain lines and for compact ones, whatever the texts hold.
    void encodeWritesWhatQJsonDocumentWrites_data() {
        QTest::addColumn<MeetingRecord>("record");
        QTest::newRow("every field filled") << test::fullRecord();
        MeetingRecord empty = test::minimalRecord();
        empty.transcript = {};
        QTest::newRow("no lines") << empty;
        MeetingRecord odd = test::minimalRecord();
        // The texts cover quotes, backslashes, control characters, characters of two to four UTF-8
        // bytes and an empty text; the times cover negative zero, fractions, and very small and
        // very large values where number notation changes. The space after \x7f is needed: without
        // it the hex escape would also swallow the "e" of "end".
        odd.transcript = {line(0, QStringLiteral("quote \" backslash \\ slash /")),
                          line(-0.0, QString::fromUtf8("tab\tnew\nline\rcr\bbs\fff \x01\x1f\x7f end")),
                          line(0.1, QString::fromUtf8("caf\u00e9 \u2028 \U0001F600 \u4e2d\u6587")),
                          line(12.345678901234, QString(), QString::fromUtf8("Zo\u00eb \"Z\""), QStringLiteral("G\\")),
                          line(3600, QStringLiteral("whole"), MeetingRecord::Line::you),
                          line(1e-7, QStringLiteral("tiny")), line(86399.999, QStringLiteral("late")),
                          line(1e-4, QStringLiteral("at the notation's turn")), line(-2.5, QStringLiteral("negative")),
                          line(123456789012.5, QStringLiteral("long")), line(1e21 + 0.5, QStringLiteral("huge")),
                          line(9007199254740993.0, QStringLiteral("past 2^53")), line(1.0 / 3, QStringLiteral("third"))};
        QTest::newRow("escapes, numbers, names") << odd;
        MeetingRecord lone = odd;
        // A QString can hold half of a surrogate pair, but UTF-8 has no form for it. The encoder
        // must then write the same bytes as QJsonDocument does.
        lone.transcript.edit().push_back(line(5, QString(QChar(0xd800)) + QStringLiteral("lone surrogate")));
        QTest::newRow("a text UTF-8 cannot hold") << lone;
        MeetingRecord loneName = odd;
        loneName.transcript.edit().push_back(line(5, QStringLiteral("x"), QString(QChar(0xdc00))));
        QTest::newRow("a name UTF-8 cannot hold") << loneName;
    }
    void encodeWritesWhatQJsonDocumentWrites() {
        QFETCH(MeetingRecord, record);
        const QByteArray reference = QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
        QCOMPARE(MeetingStore::encode(record), reference);
        // Compacting changes how the lines are held in memory and must not change a byte of the
        // file.
        MeetingRecord compact = record;
        compact.transcript.compact();
        QCOMPARE(MeetingStore::encode(compact), reference);
        // As the store reads it back: compact lines from the file's UTF-8.
        const std::optional<MeetingRecord> read = MeetingStore::decode(reference);
        QVERIFY(read);
        // The expected bytes come from the record as read back and not from the original, because
        // a text with half a surrogate pair cannot survive UTF-8 unchanged.
        QCOMPARE(MeetingStore::encode(*read), QJsonDocument(read->toJson()).toJson(QJsonDocument::Indented));
    }

    // Follows update() through its outcomes: a change is written and returned, while a change that
    // returns nothing, a record with another id, a missing file and an unreadable file each yield
    // no result and leave the disk as it was.
    void updateReadsChangesAndWritesOneFile() {
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        MeetingRecord m = test::fullRecord();
        QVERIFY(store.save(m));
        m.title = QStringLiteral("Edited meanwhile");
        QVERIFY(store.save(m));
        QString seen;
        const std::optional<MeetingRecord> written = store.update(m.id, [&](MeetingRecord stored) {
            seen = stored.title;
            stored.summary.reset();
            return std::optional<MeetingRecord>(std::move(stored));
        });
        QCOMPARE(seen, QStringLiteral("Edited meanwhile"));
        QVERIFY(written && !written->summary);
        QCOMPARE(store.all(), std::vector<MeetingRecord>{*written});

        const QByteArray before = env.readFile("meetings/" + m.id + ".json");
        QVERIFY(!store.update(m.id, [](MeetingRecord) { return std::optional<MeetingRecord>(); }));
        MeetingRecord renamed = *written;
        // A change may not turn the meeting into another one. Writing it would either put a
        // foreign id into this file or touch a second one, so the update is refused.
        renamed.id = test::minimalRecord(at(9)).id;
        QVERIFY(renamed.id != m.id);
        QVERIFY(!store.update(m.id, [&](MeetingRecord) { return std::optional<MeetingRecord>(renamed); }));
        QCOMPARE(env.readFile("meetings/" + m.id + ".json"), before);

        QVERIFY(store.remove(m.id));
        int calls = 0;
        QVERIFY(!store.update(m.id, [&](MeetingRecord stored) {
            ++calls;
            return std::optional<MeetingRecord>(std::move(stored));
        }));
        // The change must not run without a stored record to give it, and the update must not
        // create the file anew: a meeting deleted in the meantime stays deleted.
        QCOMPARE(calls, 0);
        QVERIFY(entries(store.directory()).isEmpty());

        writeTo(store.path(m.id), "{ not json");
        QVERIFY(!store.update(m.id, [&](MeetingRecord stored) {
            ++calls;
            return std::optional<MeetingRecord>(std::move(stored));
        }));
        QCOMPARE(calls, 0);
        // Unlike a save, which moves a damaged file aside, an update leaves it in place untouched.
        QCOMPARE(env.readFile("meetings/" + m.id + ".json"), QByteArray("{ not json"));
    }

    // An update given the record its owner holds takes it instead of the
    // file only while the file is as the store last saw it and the record is
    // what it read (lent as that version, or equal to its own copy). Either
    // way the file then holds the encoder's bytes of what was written, also
    // when only its lines changed (the rest is kept from the file).
    void updateTakesAHeldRecordOnlyForTheFileAsRead_data() {
        QTest::addColumn<bool>("lent");
        QTest::addColumn<QString>("change"); // what happens after the read
        QTest::addColumn<bool>("linesOnly"); // the update changes only the lines
        QTest::addColumn<bool>("taken");     // the held record is what the change gets
        QTest::newRow("lent") << true << QString() << true << true;
        QTest::newRow("lent, more than the lines changed") << true << QString() << false << true;
        QTest::newRow("lent, the file changed behind the store") << true << "file" << true << false;
        QTest::newRow("lent, another version held") << true << "version" << true << false;
        QTest::newRow("kept, equal") << false << QString() << true << true;
        QTest::newRow("kept, a file of another layout") << false << "layout" << true << true;
        QTest::newRow("kept, a key after the lines") << false << "key after" << true << true;
        QTest::newRow("kept, the file changed behind the store") << false << "file" << true << false;
        QTest::newRow("kept, an edit whose save failed") << false << "held" << true << false;
        QTest::newRow("removed") << true << "removed" << true << false;
        QTest::newRow("lent, the disk full") << true << "full" << true << true;
    }
    void updateTakesAHeldRecordOnlyForTheFileAsRead() {
        QFETCH(bool, lent);
        QFETCH(QString, change);
        QFETCH(bool, linesOnly);
        QFETCH(bool, taken);
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        MeetingRecord m = test::fullRecord();
        m.transcript = bigRecord(m.id, 1).transcript;
        m.transcript.edit()[3].guess = QString::fromUtf8("Zo\u00eb \"Z\"");
        m.transcript.edit()[4].speaker = MeetingRecord::Line::you;
        if (change == "layout") {
            writeTo(store.path(m.id), QJsonDocument(m.toJson()).toJson(QJsonDocument::Compact));
        } else if (change == "key after") {
            // Arranged by hand: the attendees moved after the lines.
            QByteArray bytes = MeetingStore::encode(m);
            const qsizetype from = bytes.indexOf("\n    \"attendees\": [");
            // The searched text is 7 bytes long: a line break, four spaces, a bracket and a comma.
            // So to points just past the comma. If the text is missing, the result is -1 + 7 = 6,
            // and the check that to lies beyond from fails.
            const qsizetype to = bytes.indexOf("\n    ],", from) + 7;
            QVERIFY(from > 0 && to > from);
            // One byte less than the range leaves out the trailing comma, since the attendees
            // become the last key. The removal after it takes the comma too, so the keys around
            // the gap still join up correctly.
            const QByteArray attendees = bytes.mid(from, to - from - 1);
            bytes.remove(from, to - from);
            QVERIFY(bytes.endsWith("\n    ]\n}\n"));
            // Cuts off the line break, the closing brace and the final line break, 3 bytes,
            // leaving the end of the transcript. Comma, attendees and the same 3 bytes are then
            // added back, which gives valid JSON with a key after the lines.
            bytes.chop(3);
            writeTo(store.path(m.id), bytes + "," + attendees + "\n}\n");
        } else
            QVERIFY(store.save(m));
        // This listing is what makes the store see the file, so it has to come before any of the
        // changes below.
        std::vector<MeetingRecord> held = store.all();
        QCOMPARE(held.size(), size_t(1));
        const std::vector<quint64> versions{7};
        if (lent)
            store.lend(held, versions);
        // Follows the content of the file, while held is what the owner has. Only the "file" row
        // changes it; the "held" row edits the owner's copy after this one was made, so that here
        // onDisk keeps the old title.
        MeetingRecord onDisk = held[0];
        if (change == "file") {
            onDisk.title = QStringLiteral("Edited elsewhere");
            writeTo(store.path(m.id), MeetingStore::encode(onDisk));
        } else if (change == "held") {
            held[0].title = QStringLiteral("Edited, not saved");
        } else if (change == "removed") {
            QVERIFY(QFile::remove(store.path(m.id)));
        }
        const QByteArray file = env.readFile("meetings/" + m.id + ".json");
        std::optional<MeetingRecord> seen;
        // The limit is set just before the update and lifted right after it, so that only the
        // update's own writing runs into it and not the preparation or the checks.
        std::optional<test::FilesCannotGrow> full;
        if (change == "full")
            full.emplace();
        const std::optional<MeetingRecord> written =
            store.update(m.id, held[0], change == "version" ? 8 : 7, [&](MeetingRecord stored) {
                // The copy is made before anything is edited. It must still equal the file
                // afterwards, which also shows that edit() gives the stored record its own lines
                // and does not alter those shared with held.
                seen = stored;
                if (!linesOnly)
                    stored.summary.reset();
                std::vector<MeetingRecord::Line> &lines = stored.transcript.edit();
                lines.erase(lines.begin() + 1);
                lines.back().guess = QStringLiteral("Dana");
                return std::optional<MeetingRecord>(std::move(stored));
            });
        full.reset();
        if (change == "full") {
            // Nothing written: the file whole as it was, and read as it was.
            QVERIFY(seen && !written);
            // The change did run here, so the failure came with writing. The old bytes must
            // remain, and no half-written file may stay beside them.
            QCOMPARE(env.readFile("meetings/" + m.id + ".json"), file);
            QCOMPARE(store.all(), std::vector<MeetingRecord>{onDisk});
            QCOMPARE(entries(store.directory()), QStringList{m.id + ".json"});
            return;
        }
        if (change == "removed") {
            QVERIFY(!seen && !written);
            QVERIFY(entries(store.directory()).isEmpty());
            return;
        }
        QVERIFY(seen && written);
        // Same address of the lines means the owner's record was used, a different one that the
        // file was read. This must agree with the row's last column.
        QCOMPARE(&seen->transcript.lines() == &held[0].transcript.lines(), taken);
        QCOMPARE(*seen, onDisk);
        // The full record has a summary, so it is still there exactly when the change was limited
        // to the lines.
        QCOMPARE(written->summary.has_value(), linesOnly);
        QCOMPARE(written->transcript.size(), m.transcript.size() - 1);
        QCOMPARE(env.readFile("meetings/" + m.id + ".json"), MeetingStore::encode(*written));
        QCOMPARE(MeetingStore(store.directory()).all(), std::vector<MeetingRecord>{*written});
    }

    // A save or removal of the same file waits while an update holds it, so
    // the update never writes over an edit or brings a deleted meeting back.
    void updateHoldsTheFileAgainstSavesAndRemovals_data() {
        QTest::addColumn<bool>("removing");
        QTest::newRow("save") << false;
        QTest::newRow("remove") << true;
    }
    void updateHoldsTheFileAgainstSavesAndRemovals() {
        QFETCH(bool, removing);
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        MeetingRecord m = test::minimalRecord();
        m.title = QStringLiteral("First");
        QVERIFY(store.save(m));
        // The first semaphore tells the test that the change is running, the second keeps it from
        // finishing. Between the two, the update is certain to be holding the file.
        QSemaphore inside, release;
        std::thread updating([&] {
            store.update(m.id, [&](MeetingRecord stored) {
                inside.release();
                release.acquire();
                stored.title = QStringLiteral("Updated");
                return std::optional<MeetingRecord>(std::move(stored));
            });
        });
        // If the change never starts, the thread is still released and joined before QFAIL,
        // because QFAIL returns from the test and destroying a std::thread that was not joined
        // ends the program.
        if (!inside.tryAcquire(1, 30000)) {
            release.release();
            updating.join();
            QFAIL("the update never ran");
        }
        std::atomic<bool> done = false;
        std::thread other([&] {
            MeetingRecord edit = m;
            edit.title = QStringLiteral("The user's edit");
            removing ? store.remove(m.id) : store.save(edit);
            done = true;
        });
        // Given time to overtake, the other call is still waiting.
        QThread::msleep(200);
        // Must be read before the update is released, since from then on the other call may
        // rightly finish. Its check waits until both threads are joined, because a failing QVERIFY
        // would return with them still running.
        const bool overtook = done;
        release.release();
        updating.join();
        other.join();
        QVERIFY(!overtook);
        // The waiting call goes last, so it decides the outcome: a save replaces the updated title
        // with the user's, and a removal leaves nothing.
        const std::vector<MeetingRecord> all = store.all();
        if (removing)
            QVERIFY(all.empty());
        else
            QCOMPARE(all.at(0).title, QStringLiteral("The user's edit"));
    }

    void identifiersReachPathsOnlyAsUUIDs_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("traversal") << "../profile";
        QTest::newRow("absolute") << "/tmp/x";
        QTest::newRow("empty") << "";
        QTest::newRow("uuid with suffix") << "7B0C1E52-3F0A-4C43-9E53-6E4A0D9B1A01/../../x";
    }
    // For an id that is no UUID there is no path at all, and both save and remove fail and log
    // why, leaving no file behind.
    void identifiersReachPathsOnlyAsUUIDs() {
        QFETCH(QString, id);
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        QCOMPARE(store.path(id), QString());
        MeetingRecord m = test::minimalRecord();
        m.id = id;
        QVERIFY(!store.save(m));
        QVERIFY(!store.remove(id));
        QVERIFY(entries(store.directory()).isEmpty());
        QVERIFY(eventLog(env).contains("the identifier is not a UUID"));
        // Also looks one level above the store's folder: "../profile" used as it stands would have
        // become profile.json in this folder.
        QCOMPARE(QDir(env.root()).entryList(QDir::Files), QStringList{"events.log"});
    }

    void unreadableFileIsKeptAsideBeforeSaving_data() {
        QTest::addColumn<QString>("fixtureName");
        QTest::newRow("truncated") << "meeting-truncated.json";
        QTest::newRow("not json") << "meeting-not-json.json";
        QTest::newRow("wrong type") << "meeting-wrong-type.json";
    }
    // A file that cannot be decoded might still be worth rescuing by hand, so a save over it first
    // moves it to a new name and keeps its bytes exactly.
    void unreadableFileIsKeptAsideBeforeSaving() {
        QFETCH(QString, fixtureName);
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        MeetingRecord m = test::minimalRecord();
        const QString name = m.id + ".json";
        const QByteArray damaged = fixture(fixtureName);
        writeTo(store.path(m.id), damaged);
        QVERIFY(store.all().empty());
        QVERIFY(store.save(m));
        const QStringList files = entries(store.directory());
        QCOMPARE(files.size(), 2);
        // The plain name is the beginning of the longer one and therefore sorts first, which fixes
        // the two positions.
        QCOMPARE(files[0], name);
        QVERIFY(files[1].startsWith(name + ".unreadable-"));
        QCOMPARE(env.readFile("meetings/" + files[1]), damaged);
        QCOMPARE(store.all(), std::vector<MeetingRecord>{m});
        QVERIFY(eventLog(env).contains(QStringLiteral("error: %1 was unreadable, kept as %2").arg(name, files[1])));
    }

    // A data folder may hold things that only look like meeting files: none
    // of them may hang the listing or fill memory, and a save over one keeps
    // it aside like any unreadable file.
    void filesThatAreNotWhatTheySeem_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("over the size cap") << "big";
    }
    void filesThatAreNotWhatTheySeem() {
        QFETCH(QString, kind);
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        const MeetingRecord good = test::minimalRecord();
        QVERIFY(store.save(good));
        const QString oddId = JSON::newUUID();
        const QString name = oddId + ".json";
        const QString odd = store.path(oddId);
        if (kind == "fifo") {
            QVERIFY(test::makeFifo(odd));
        } else if (kind == "zero") {
            QVERIFY(QFile::link("/dev/zero", odd));
        } else {
            // A real meeting padded past the cap: it would decode if it were read.
            MeetingRecord big = test::minimalRecord(at(8));
            QByteArray bytes = MeetingStore::encode(big);
            // The padding brings the file to one byte over the limit. Trailing spaces are valid in
            // JSON, so only the size can be the reason for skipping it.
            bytes.append(QByteArray(MeetingStore::maxFileBytes + 1 - bytes.size(), ' '));
            writeTo(odd, bytes);
        }

        std::vector<MeetingRecord> all;
        // Opening a fifo for reading normally blocks until there is a writer, so the listing runs
        // under a helper that is given the odd path and reports whether the call came back.
        QVERIFY2(test::returnsDespiteFifos([&] { all = store.all(); }, {odd}), "listing the meetings did not return");
        QCOMPARE(all, std::vector<MeetingRecord>{good});
        QVERIFY(eventLog(env).contains(QStringLiteral("error: skipped %1: ").arg(name)));

        MeetingRecord replacement = test::minimalRecord(at(7));
        replacement.id = oddId;
        // Saving must get the odd entry out of the way without reading it to the end, as /dev/zero
        // has none. Afterwards an ordinary file stands under that name and is listed beside the
        // good one.
        QVERIFY(store.save(replacement));
        QCOMPARE(store.all(), (std::vector<MeetingRecord>{good, replacement}));
        QVERIFY(eventLog(env).contains(QStringLiteral("error: %1 was unreadable, kept as %1.unreadable-").arg(name)));
    }

    // Puts an ordinary file where the folder belongs, so nothing can be created below that path.
    // The save must report failure to the caller and name the meeting's file in the log.
    void failedSaveIsLogged() {
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        QDir(store.directory()).removeRecursively();
        writeTo(store.directory(), "a file where the folder was");
        const MeetingRecord m = test::minimalRecord();
        QVERIFY(!store.save(m));
        QVERIFY(eventLog(env).contains(QStringLiteral("error: couldn't save %1.json: ").arg(m.id)));
    }

    // Imports a folder with three usable sessions and two unusable ones. Imported files get the
    // ending .imported with their bytes unchanged; the others keep their names and content, so
    // nothing of the old data is lost.
    void legacyImport() {
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        const QString legacy = env.path("sessions");
        QDir().mkpath(legacy);
        QByteArray session = fixture("legacy-session.json");
        writeTo(legacy + "/teams.json", session);
        // QByteArray::replace works in place, so each variant starts from a copy, leaving session
        // as it was for the comparison further down. The triple backslash and quote match a quote
        // that is itself escaped in the JSON text.
        writeTo(legacy + "/replay.json", QByteArray(session).replace("Session in \\\"Microsoft Teams\\\" started", "replay of a.txt"));
        writeTo(legacy + "/manual.json",
                QByteArray(session)
                    .replace("Session in \\\"Microsoft Teams\\\" started", "Listening by hand")
                    .replace(R"([{"time": 4, "text": "Morning"}, {"time": 1800, "text": "Bye", "speaker": "You"}])", "[]")
                    .replace(R"("meeting": "Old standup",)", ""));
        // Renaming the key leaves valid JSON that merely lacks "hints", a different reason for
        // refusal than broken.json, which is cut off after its first brace.
        const QByteArray noHints = QByteArray(session).replace(R"("hints")", R"("clues")");
        writeTo(legacy + "/no-hints.json", noHints);
        writeTo(legacy + "/broken.json", "{");

        store.importLegacySessions(legacy);
        QCOMPARE(entries(legacy), QStringList({"broken.json", "manual.json.imported", "no-hints.json",
                                               "replay.json.imported", "teams.json.imported"}));
        QCOMPARE(env.readFile("sessions/no-hints.json"), noHints);
        QCOMPARE(env.readFile("sessions/teams.json.imported"), session);

        std::vector<MeetingRecord> all = store.all();
        QCOMPARE(all.size(), size_t(3));
        // Keyed by app, so the checks do not depend on the order of the listing. The map sorts
        // capitals before small letters, which puts "Microsoft Teams" ahead of "manual" and
        // "replay".
        std::map<QString, MeetingRecord> byApp;
        for (const MeetingRecord &m : all)
            byApp[m.app] = m;
        QCOMPARE(QStringList({byApp.begin()->first, std::next(byApp.begin())->first, byApp.rbegin()->first}),
                 QStringList({"Microsoft Teams", "manual", "replay"}));
        const MeetingRecord &teams = byApp["Microsoft Teams"];
        QCOMPARE(teams.title, QStringLiteral("Old standup"));
        QCOMPARE(teams.startedAt, QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC));
        // The end is taken from the last line: it starts at 1800 seconds, so a meeting begun at
        // 8:00 ends at 8:30. The manual session has no lines and ends when it starts.
        QCOMPARE(teams.endedAt, std::optional(teams.startedAt.addSecs(1800)));
        QCOMPARE(teams.transcript.size(), size_t(2));
        QCOMPARE(teams.transcript[1], line(1800, "Bye", MeetingRecord::Line::you));
        QCOMPARE(teams.hints.size(), size_t(1));
        QVERIFY(teams.attendees.isEmpty() && !teams.summary && !teams.answers && !teams.endReason);
        const MeetingRecord &manual = byApp["manual"];
        QCOMPARE(manual.title, QString());
        QCOMPARE(manual.endedAt, std::optional(manual.startedAt));

        // A second run finds nothing left to import.
        store.importLegacySessions(legacy);
        QCOMPARE(store.all().size(), size_t(3));
        // A missing folder simply has to be accepted without trouble.
        store.importLegacySessions(env.path("no-such-folder"));
    }

    // The rows fix how the app name is found: a text with "replay" in small letters gives "replay"
    // even if a quoted name follows; otherwise the text after the first quote counts, up to the
    // next quote or the end; with no quote it is "manual".
    void legacyAppNames_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("app");
        QTest::newRow("replay wins") << "replay of \"Zoom\"" << "replay";
        QTest::newRow("Replay is not replay") << "Replay" << "manual";
        QTest::newRow("quoted name") << "Call in \"Slack\" now" << "Slack";
        QTest::newRow("quote at start") << "\"Zoom\" call" << "Zoom";
        QTest::newRow("one quote") << "Call in \"Webex" << "Webex";
        QTest::newRow("no quote") << "Listening" << "manual";
    }
    void legacyAppNames() {
        QFETCH(QString, session);
        QFETCH(QString, app);
        test::TestEnv env;
        MeetingStore store = storeWithFolder(env.path("meetings"));
        QJsonObject o = QJsonDocument::fromJson(fixture("legacy-session.json")).object();
        o.insert("session", session);
        writeTo(env.path("s.json"), QJsonDocument(o).toJson());
        // The session file lies directly in the environment's root, so that is the folder to
        // import from.
        store.importLegacySessions(env.root());
        QCOMPARE(store.all().at(0).app, app);
    }

    // A writer killed at any moment, most often in the middle of a save,
    // leaves exactly the previous or the new version and no stray file.
    void killedWhileSavingLeavesAWholeFile() {
        test::TestEnv env;
        const QString dir = env.path("meetings");
        const QString id = JSON::newUUID();
        MeetingStore store(dir);
        // At least a third of the rounds, 10 of 30, must be killed inside a save for the test to
        // count.
        const int rounds = 30;
        int inside = 0;
        for (int round = 0; round < rounds; ++round) {
            const test::KilledSave killed = test::killWhileSaving({"--write-loop", dir, id}, 40);
            // Each child counts from 0 again, so one finished save ensures that the file on disk
            // comes from this round and not from an earlier one.
            QVERIFY(killed.finished >= 0);
            if (killed.insideSave())
                ++inside;
            // At most a whole "<name>.saving" when the kill fell between naming it and the rename.
            const QStringList after = entries(dir);
            QVERIFY2(after == QStringList{id + ".json"} || after == QStringList({id + ".json", id + ".json.saving"}),
                     qPrintable(after.join(", ")));
            const std::vector<MeetingRecord> all = store.all();
            QCOMPARE(all.size(), size_t(1));
            // The number follows the first space of the title: "Version 12" gives 12.
            const int version = all[0].title.section(' ', 1).toInt();
            // If save 12 had begun but not been reported done, the file may hold 12, when the kill
            // came after the rename, or 11, when it came before. Outside a save only the last
            // finished version is possible.
            if (killed.insideSave())
                QVERIFY2(version == killed.started || version == killed.started - 1, qPrintable(all[0].title));
            else
                QCOMPARE(version, killed.finished);
            // The title alone could be right in a damaged file, so the whole content is compared
            // with the record built anew for that version.
            QCOMPARE(env.readFile("meetings/" + id + ".json"), MeetingStore::encode(bigRecord(id, version)));
            // The next save leaves nothing beside the file.
            QVERIFY(store.save(all[0]));
            QCOMPARE(entries(dir), QStringList{id + ".json"});
        }
        // Most kills must land inside a save, or this test shows nothing.
        QVERIFY2(inside >= rounds / 3, qPrintable(QStringLiteral("only %1 of %2 kills inside a save").arg(inside).arg(rounds)));
    }
};

int runMeetingstore(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Has to be decided before Qt Test sees the arguments, which it would try to read as its own
    // options. The four are the program name, the switch, the folder and the meeting id, as the
    // killed-writer test passes them.
    if (argc == 4 && qstrcmp(argv[1], "--write-loop") == 0)
        return writeLoop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestMeetingStore tests;
    return QTest::qExec(&tests, argc, argv);
}
DODUVADIV_TEST_FUNCTION(runMeetingstore)

#include "tst_meetingstore.moc"
