/*
 * Exercises the file-level rules of a sync engine: merging two JSON lists, recognising conflict
 * copies and placeholders, excluding paths, trashing files, caching hashes and walking a folder
 * tree. Qt Test runs each slot ending in _data first and then calls the slot of the same name once
 * per row, so most rules live in tables. The remaining tests build real files under a TestEnv temp
 * folder and pass in fixed times where the outcome depends on the clock. No test relies on files
 * left by another.
 */
#include "support/TestMain.h"
#include "support/TestEnv.h"
#include "sync/SyncFiles.h"
#include "sync/SyncState.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace doduvadiv;

namespace tst_syncfiles {

// Gives a marker text for a file that cannot be opened, so a missing file never compares equal to
// an empty one.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Creates the parent folders first and replaces any earlier content, since WriteOnly truncates. A
// failing QVERIFY here records the failure but returns only from this helper, so the calling test
// carries on.
void put(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class TestSyncFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void merge_data() {
        QTest::addColumn<QByteArray>("winner");
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<QByteArray>("expected"); // compact; empty: the winner's bytes exactly
        // For id 1 the winner's a=1 stands against the other's a=2, and id 2 is appended after it.
        // The winner's keys arrive as id, a and leave as a, id, because QJsonObject keeps its keys
        // sorted.
        QTest::newRow("winner's record, then the other's new one")
            << QByteArray(R"([{"id":1,"a":1}])") << QByteArray(R"([{"id":1,"a":2},{"id":2}])")
            << QByteArray(R"([{"a":1,"id":1},{"id":2}])");
        QTest::newRow("empty winner takes the other's") << QByteArray("[]") << QByteArray(R"([{"id":"x"},{"id":"y"}])")
                                                        << QByteArray(R"([{"id":"x"},{"id":"y"}])");
        // Ids match across JSON types and the winner keeps its string form. 7.5 must not be cut
        // down to 7, or the second record would be lost as already present.
        QTest::newRow("string 7 is number 7") << QByteArray(R"([{"id":"7","w":1}])")
                                              << QByteArray(R"([{"id":7,"w":2},{"id":7.5}])")
                                              << QByteArray(R"([{"id":"7","w":1},{"id":7.5}])");
        // The other's records are checked against the winner's ids, not against each other, so two
        // records sharing id 2 both survive.
        QTest::newRow("the other's duplicates both kept") << QByteArray(R"([{"id":1}])")
                                                          << QByteArray(R"([{"id":2,"n":1},{"id":2,"n":2}])")
                                                          << QByteArray(R"([{"id":1},{"id":2,"n":1},{"id":2,"n":2}])");
        // From here on expected is empty: one input that is not a list of records with ids calls
        // off the whole merge rather than skipping the odd element.
        QTest::newRow("element without id") << QByteArray(R"([{"id":1}])") << QByteArray(R"([{"x":1}])") << QByteArray();
        QTest::newRow("winner an object") << QByteArray(R"({"id":1})") << QByteArray(R"([{"id":2}])") << QByteArray();
        QTest::newRow("other not JSON") << QByteArray(R"([{"id":1}])") << QByteArray("not json") << QByteArray();
        QTest::newRow("winner not JSON") << QByteArray("plain text") << QByteArray(R"([{"id":1}])") << QByteArray();
        QTest::newRow("array of numbers") << QByteArray("[1,2]") << QByteArray("[3]") << QByteArray();
    }
    void merge() {
        QFETCH(QByteArray, winner);
        QFETCH(QByteArray, other);
        QFETCH(QByteArray, expected);
        const QByteArray result = SyncFiles::merge(winner, other);
        // Empty works as a marker because no row expects an empty result. The comparison is on raw
        // bytes, so the fallback may not even reformat the winner.
        if (expected.isEmpty()) {
            QCOMPARE(result, winner);
            return;
        }
        QCOMPARE(QJsonDocument::fromJson(result).toJson(QJsonDocument::Compact), expected);
        // pretty-printed with sorted keys
        QCOMPARE(result, QJsonDocument::fromJson(expected).toJson(QJsonDocument::Indented));
    }

    void conflictCopy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("siblings");
        QTest::addColumn<bool>("copy");
        const QStringList tasks{"tasks.json"};
        // Taking " 2" out before the extension gives tasks.json, which is a sibling, so this is a
        // copy. The row "alone" has the same name without that sibling and must be left as an
        // ordinary file.
        QTest::newRow("tasks 2.json beside tasks.json") << "tasks 2.json" << tasks << true;
        QTest::newRow("Q3 plan 2.md") << "Q3 plan 2.md" << QStringList{"Q3 plan.md"} << true;
        QTest::newRow("signed number") << "tasks -3.json" << tasks << true;
        QTest::newRow("alone") << "tasks 2.json" << QStringList{} << false;
        QTest::newRow("not a number") << "tasks copy.json" << tasks << false;
        QTest::newRow("no extension") << "notes 2" << QStringList{"notes"} << true;
        QTest::newRow("sync-conflict beside") << "tasks.sync-conflict-20260304-091500-ABCDEFG.json" << tasks << true;
        QTest::newRow("sync-conflict without a device") << "tasks.sync-conflict-20150708-132214.json" << tasks << true;
        QTest::newRow("sync-conflict alone") << "tasks.sync-conflict-20260304-091500-ABCDEFG.json" << QStringList{}
                                             << false;
        QTest::newRow("conflicted copy beside") << "tasks (Ana's conflicted copy 2026-03-04).json" << tasks << true;
        QTest::newRow("conflicted copy, second of a day") << "tasks (Ana's conflicted copy 2026-03-04 (1)).json" << tasks
                                                          << true;
        QTest::newRow("Nextcloud's conflicted copy") << "tasks (conflicted copy 2026-03-04 091500).json" << tasks << true;
        // Only the last bracket group is removed, leaving "Q3 (draft).md". Cutting at the first
        // bracket would look for "Q3.md" and miss the sibling.
        QTest::newRow("a name with brackets of its own")
            << "Q3 (draft) (conflicted copy 2026-03-04 091500).md" << QStringList{"Q3 (draft).md"} << true;
        // The sibling exists here, so it is the wording inside the brackets that decides.
        QTest::newRow("brackets that are no conflict") << "tasks (old).json" << tasks << false;
        QTest::newRow("conflicted copy alone") << "tasks (Ana's conflicted copy 2026-03-04).json" << QStringList{}
                                               << false;
    }
    void conflictCopy() {
        QFETCH(QString, name);
        QFETCH(QStringList, siblings);
        QFETCH(bool, copy);
        QCOMPARE(SyncFiles::isConflictCopy(name, QSet<QString>(siblings.begin(), siblings.end())), copy);
    }

    void neverSynced_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("excluded");
        // Takes the names from the code under test, so a name added to that list gets its row
        // without an edit here.
        for (const QString &name : SyncFiles::localOnly())
            QTest::newRow(qPrintable(name)) << name << true;
        QTest::newRow("events.log.1") << "events.log.1" << false;
        // The same file name below a subfolder is ordinary data and must sync, so a check on the
        // last path component alone would be wrong.
        QTest::newRow("nested sync-state.json") << "meetings/sync-state.json" << false;
        QTest::newRow("sessions/") << "sessions/a.json" << true;
        QTest::newRow("test-runs/") << "test-runs/x" << true;
        QTest::newRow("sync-trash/") << "sync-trash/2026-01-01T00-00-00Z/a.json" << true;
        // The top folder decides: the tail meetings/a.json would sync by itself, as the last row
        // shows.
        QTest::newRow("workspaces/") << "workspaces/0123456789abcdef/meetings/a.json" << true;
        QTest::newRow(".imported") << "import/a.json.imported" << true;
        QTest::newRow(".tmp") << "meetings/a.json.tmp" << true;
        QTest::newRow("a killed save") << "tasks.json.saving" << true;
        QTest::newRow("plain meeting") << "meetings/a.json" << false;
    }
    void neverSynced() {
        QFETCH(QString, path);
        QFETCH(bool, excluded);
        QCOMPARE(SyncFiles::isExcludedPath(path), excluded);
    }

    void placeholders_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target"); // empty: no placeholder
        // The iCloud form needs both the leading dot and the suffix removed; the next two have
        // only a suffix. A hidden file without the suffix, or the suffix with no name before it,
        // is no placeholder.
        QTest::newRow("icloud") << ".notes.json.icloud" << "notes.json";
        QTest::newRow("nextcloud") << "notes.json.nextcloud" << "notes.json";
        QTest::newRow("owncloud") << "notes.json.owncloud" << "notes.json";
        QTest::newRow("plain hidden") << ".notes.json" << "";
        QTest::newRow("bare suffix") << ".icloud" << "";
        QTest::newRow("plain file") << "notes.json" << "";
    }
    void placeholders() {
        QFETCH(QString, name);
        QFETCH(QString, target);
        // A null QString equals an empty one in Qt, so a result without a value matches the rows
        // whose target is "".
        QCOMPARE(SyncFiles::placeholderTarget(name).value_or(QString()), target);
    }

    // Two files of one pass share a time folder; a clash gets "<name> 2"; a
    // trash that cannot be made keeps the file where it is.
    void trashKeepsEveryVersion() {
        test::TestEnv env;
        const QString local = env.tempDir() + "/local";
        // A fixed UTC time makes the folder name predictable: 09:15:00 becomes 09-15-00, with
        // hyphens in place of colons.
        const QDateTime now(QDate(2026, 3, 4), QTime(9, 15), Qt::UTC);
        put(local + "/meetings/a.json", "a1");
        put(local + "/tasks.json", "t");
        QVERIFY(SyncFiles::trash(local, local + "/meetings/a.json", "meetings/a.json", now));
        QVERIFY(SyncFiles::trash(local, local + "/tasks.json", "tasks.json", now));
        const QString folder = local + "/sync-trash/2026-03-04T09-15-00Z";
        QCOMPARE(QDir(local + "/sync-trash").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"2026-03-04T09-15-00Z"});
        // Recreates the same path and trashes it with the same time, forcing a clash. The first
        // version must keep its name and the second gets the number before the extension, so
        // neither overwrites the other.
        put(local + "/meetings/a.json", "a2");
        QVERIFY(SyncFiles::trash(local, local + "/meetings/a.json", "meetings/a.json", now));
        QCOMPARE(readAll(folder + "/meetings/a.json"), QByteArray("a1"));
        QCOMPARE(readAll(folder + "/meetings/a 2.json"), QByteArray("a2"));
        QVERIFY(!QFile::exists(local + "/meetings/a.json"));

        const QString other = env.tempDir() + "/other";
        // A plain file in the trash folder's place makes creating that folder fail, whatever
        // rights the test runs with.
        put(other + "/sync-trash", "a file where the trash should be");
        put(other + "/x.json", "x");
        QVERIFY(!SyncFiles::trash(other, other + "/x.json", "x.json", now));
        QCOMPARE(readAll(other + "/x.json"), QByteArray("x"));
    }

    void emptyTrashByAge() {
        test::TestEnv env;
        const QString local = env.tempDir() + "/local";
        const QDateTime now(QDate(2026, 3, 31), QTime(12, 0), Qt::UTC);
        for (int days : {29, 31})
            put(local + "/sync-trash/" + SyncFiles::trashTimeFolder(now.addDays(-days)) + "/a.json", "x");
        put(local + "/sync-trash/not-a-time/a.json", "x");
        // 2592000 seconds are 30 days, so the cutoff is 1 March 12:00. The folder from 2 March
        // stays and the one from 28 February goes. All of them were written just now, so the age
        // has to come from the folder name.
        SyncFiles::emptyTrash(local, now.addSecs(-2592000));
        QStringList left = QDir(local + "/sync-trash").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // entryList sorts by name, which puts the digits before "not-a-time". A folder whose name
        // is no time has no known age and is kept. The extra parentheses shield the commas in the
        // braces from the macro.
        QCOMPARE(left, (QStringList{SyncFiles::trashTimeFolder(now.addDays(-29)), "not-a-time"}));
    }

    void stateFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<int>("cached");
        // written with ' for " to keep the rows readable
        const auto json = [](const char *text) { return QByteArray(text).replace('\'', '"'); };
        QTest::newRow("whole") << json("{'base':{'a':'h'},'cache':{'L/a':{'size':3,'modified':800000000.123,'hash':'ab'}},'lastSync':8e8}")
                               << false << 1;
        QTest::newRow("no lastSync") << json("{'base':{},'cache':{}}") << false << 0;
        QTest::newRow("no cache") << json("{'base':{}}") << true << 0;
        QTest::newRow("truncated") << json("{'base':{'a':'h'},'cac") << true << 0;
        // A missing hash rejects the whole file, while the out-of-range time in the next row drops
        // just its own entry and leaves the state usable.
        QTest::newRow("entry without hash") << json("{'base':{},'cache':{'L/a':{'size':1,'modified':1}}}") << true << 0;
        // a date no file has costs only a re-hash
        QTest::newRow("modified 1e300") << json("{'base':{},'cache':{'L/a':{'size':1,'modified':1e300,'hash':'h'}}}")
                                        << false << 0;
    }
    void stateFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fresh);
        QFETCH(int, cached);
        const std::optional<SyncState::State> state = SyncState::decode(bytes);
        // No value from decode means starting afresh, so fresh is the negation of having a state.
        QCOMPARE(!state, fresh);
        if (state) {
            QCOMPARE(int(state->cache.size()), cached);
            QVERIFY(SyncState::decode(SyncState::encode(*state)).has_value());
            // None of the rows has a space in its data, so any space found would come from
            // formatting; the encoded form must be compact.
            QVERIFY(!SyncState::encode(*state).contains(' '));
        }
    }

    // A hit needs size and modification time to the millisecond; a changed
    // time is hashed again even at the same size.
    void hashCache() {
        test::TestEnv env;
        const QString file = env.tempDir() + "/a.json";
        put(file, "one");
        const SyncState::Stat stat = *SyncState::statFile(file);
        // One minute past the file's own time, far enough for the hash to be kept.
        const qint64 later = stat.modifiedMs + 60'000;
        // old is what an earlier pass knew and is looked up; fresh collects what this pass may
        // hand on. With old empty the first call has to read the file.
        std::map<QString, SyncState::Cached> old, fresh;
        QCOMPARE(*SyncState::cachedHash("L/a.json", file, stat, later, old, fresh), SyncState::hashBytes("one"));
        // Survives the state file's seconds-since-2001 form.
        SyncState::State state;
        state.cache = fresh;
        // The time must come back to the exact millisecond, or the lookup below would miss and
        // hash "two" instead.
        old = SyncState::decode(SyncState::encode(state))->cache;
        put(file, "two"); // same size, same stat passed in: the old hash stands
        fresh.clear();
        QCOMPARE(*SyncState::cachedHash("L/a.json", file, stat, later, old, fresh), SyncState::hashBytes("one"));
        // One millisecond later at the same size is enough to miss, so the file is read and the
        // new content shows.
        const SyncState::Stat moved{stat.size, stat.modifiedMs + 1};
        fresh.clear();
        QCOMPARE(*SyncState::cachedHash("L/a.json", file, moved, later, old, fresh), SyncState::hashBytes("two"));
        // A file that cannot be read gives no hash, even though a stat was passed in for it.
        QVERIFY(!SyncState::cachedHash("L/b.json", env.tempDir() + "/missing", moved, later, old, fresh));
        // Looked at within the step a later write could share: hashed, not kept.
        fresh.clear();
        const SyncState::Stat now = *SyncState::statFile(file);
        // Looking 5 ms after the write, another write could still leave the same size and time. A
        // kept hash would then hide that change, so the hash is returned but not stored.
        QCOMPARE(*SyncState::cachedHash("L/a.json", file, now, now.modifiedMs + 5, {}, fresh), SyncState::hashBytes("two"));
        QVERIFY(fresh.empty());
    }

    // The walker sees regular files at any depth, hidden folders included;
    // links and FIFOs are reported apart and never followed.
    void walkerSeesWhatIsThere() {
        test::TestEnv env;
        const QString root = env.tempDir() + "/root";
        put(root + "/a.json", "a");
        put(root + "/.hidden/b.json", "b");
        put(root + "/sync-trash/old/c.json", "c");
        // Opening a FIFO for reading blocks until a writer appears, so a walk that treated it as a
        // file could hang.
        QVERIFY(::mkfifo(QFile::encodeName(root + "/fifo").constData(), 0600) == 0);
        // Points back to the root, so following it would descend without end.
        QVERIFY(QFile::link(root, root + "/.hidden/loop"));
        QVERIFY(QFile::link(root + "/nowhere", root + "/dangling"));
        // The byte 0xff never occurs in UTF-8, so this name cannot pass through QString and back
        // unchanged. That is why the file is created with open() on the raw bytes.
        const QByteArray bad = QFile::encodeName(root) + "/bad\xff.json";
        QFile f(QString::fromLocal8Bit(bad));
        { const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0600); QVERIFY(fd >= 0); ::close(fd); }
        const SyncFiles::Walk walk = SyncFiles::walk(root);
        QVERIFY(!walk.error);
        QStringList files;
        for (const auto &file : walk.files)
            files.append(file.path);
        files.sort();
        // sync-trash/old/c.json was created above yet is missing here: the walk leaves the trash
        // out. Both lists are sorted first because directory order is not fixed.
        QCOMPARE(files, (QStringList{".hidden/b.json", "a.json"}));
        QStringList others = walk.others;
        others.sort();
        QCOMPARE(others, (QStringList{".hidden/loop", "dangling", "fifo"}));
        // The undecodable name is reported apart instead of being dropped silently or listed under
        // a path that would not open.
        QCOMPARE(walk.unnamable.size(), 1);

        int calls = 0;
        // The callback receives folder paths relative to the root and can stop the walk by
        // returning a message, which comes back as the walk's error.
        const SyncFiles::Walk failed = SyncFiles::walk(root, [&](const QString &folder) -> std::optional<QString> {
            ++calls;
            return folder == ".hidden" ? std::optional<QString>("refused") : std::nullopt;
        });
        QCOMPARE(failed.error.value_or(QString()), QString("refused"));
        // A root that is a file or does not exist is an error, so it cannot be mistaken for a
        // folder that is merely empty.
        QVERIFY(SyncFiles::walk(root + "/a.json").error);
        QVERIFY(SyncFiles::walk(root + "/missing").error);
    }
};

} // namespace tst_syncfiles

using tst_syncfiles::TestSyncFiles;
// The include below must follow the class: a Q_OBJECT class defined in a .cpp file needs its moc
// output compiled into the same file, or its meta-object is undefined at link time.
DODUVADIV_TEST_GUILESS_MAIN(TestSyncFiles)
#include "tst_syncfiles.moc"
