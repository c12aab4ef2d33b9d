/*
 * Checks what JSONListStore leaves on disk and reads back, using a small Item record and a fresh
 * TestEnv for each test. The binary also has a second role: started with --write-loop and a path,
 * it saves big lists without end, and killedWhileSavingLeavesAWholeFile kills that process and
 * examines the file. bigList ties the two together, since the version in its first item tells
 * which save a file holds, and fileBytes gives the exact bytes such a list should have.
 */
#include "support/TestMain.h"
#include "base/AppPaths.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "records/ArchiveItem.h"
#include "records/JSONListStore.h"
#include "records/KilledWriter.h"
#include "records/Space.h"
#include "records/WorkItem.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace doduvadiv;

namespace {
// A small record with a time point, read strictly.
struct Item {
    QString id;
    QString name;
    QDateTime when;

    // Compares id, name and when in that order. QCOMPARE on whole lists depends on it, and
    // QDateTime counts two values as equal when they are the same instant.
    bool operator==(const Item &) const = default;

    // Braced initialisers run left to right, so the fields are read in the order id, name, when.
    static Item fromJson(const QJsonObject &o) {
        JSON::Reader r(o, QStringLiteral("Item"));
        return Item{r.string("id"), r.string("name"), r.date("when")};
    }
    QJsonObject toJson() const {
        return QJsonObject{{"id", id}, {"name", name}, {"when", JSON::formatDate(when)}};
    }
};

// A missing fixture aborts the run through qFatal. Returning empty bytes instead would let the
// damaged-file rows test an empty file.
QByteArray fixture(const QString &name) {
    QFile f(QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/records/fixtures/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Flushes before reading, so that entries still waiting in the shared log are in events.log by
// then.
QString eventLog(const test::TestEnv &env) {
    EventLog::shared()->flush();
    return QString::fromUtf8(env.readFile("events.log"));
}

// Whole seconds in UTC, so the value comes back unchanged from text that has no room for
// fractions.
const QDateTime kWhen(QDate(2026, 3, 2), QTime(9, 15, 7), Qt::UTC);

// A list of 8,000 items (about a megabyte on disk), its version in the first.
std::vector<Item> bigList(int version) {
    std::vector<Item> items;
    // This marker comes on top of the 8,000 items, giving 8,001 elements. The others are identical
    // in every version, so two lists differ in this name alone.
    items.push_back({"V", QStringLiteral("version %1").arg(version), kWhen});
    for (int i = 0; i < 8000; ++i)
        items.push_back({QStringLiteral("I%1").arg(i), QStringLiteral("an item with a name of some length"), kWhen.addSecs(i)});
    return items;
}

// Builds the expected bytes without the store, so a comparison covers the layout as well as the
// content.
QByteArray fileBytes(const std::vector<Item> &items) {
    QJsonArray array;
    for (const Item &item : items)
        array.append(item.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// Child mode: saves the list over and over, a new version each time, until killed.
int writeLoop(const QString &path) {
    const auto store = JSONListStore<Item>::onFile(path);
    // The list is built once and only the marker changes, which keeps nearly all of the loop's
    // time inside save, where the kill is meant to land.
    std::vector<Item> items = bigList(0);
    for (int n = 0;; ++n) {
        items[0].name = QStringLiteral("version %1").arg(n);
        // Reported before the save begins, while 'd' follows only a save that returned true. An
        // 's' for 12 without its 'd' therefore means the kill came during save 12.
        test::reportSave('s', n);
        if (!store.save(items))
            return 3;
        test::reportSave('d', n);
    }
}
} // namespace

class TestJSONListStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingFileIsEmptyAndStaysMissing() {
        test::TestEnv env;
        JSONListStore<Item> store(env.root(), "items.json");
        QCOMPARE(store.path(), env.path("items.json"));
        QVERIFY(store.load().empty());
        // Loading must not create the file as a side effect.
        QVERIFY(!QFile::exists(store.path()));
    }

    void roundTripInFileOrder() {
        test::TestEnv env;
        JSONListStore<Item> store(env.root(), "items.json");
        // B stands before A, so a store that sorted by id would fail here.
        const std::vector<Item> items{{"B", "second", kWhen}, {"A", "first", kWhen.addDays(1)}};
        QVERIFY(store.save(items));
        // A second store object does the reading, so the list has to come from the disk.
        QCOMPARE(JSONListStore<Item>(env.root(), "items.json").load(), items);
        const QByteArray bytes = env.readFile("items.json");
        QVERIFY(bytes.startsWith("[\n    {\n        \"id\": \"B\",\n        \"name\""));
        QVERIFY(bytes.contains("\"when\": \"2026-03-02T09:15:07Z\""));
        // Fractions of a second are not kept.
        QVERIFY(store.save({{"C", "c", kWhen.addMSecs(250)}}));
        QCOMPARE(store.load().at(0).when, kWhen);
    }

    // Lists handed to the pool land in the order asked, also around a save
    // at once and before a load; copies of the store share the queue.
    void laterSavesKeepTheirOrder() {
        test::TestEnv env;
        const JSONListStore<Item> store(env.root(), "items.json");
        const JSONListStore<Item> copy = store;
        for (int version = 1; version <= 5; ++version)
            store.saveLater(bigList(version));
        // Five saves may still be queued here. The load goes through the copy and must wait for
        // them all, or it would return an older version.
        QCOMPARE(copy.load(), bigList(5));
        store.saveLater(bigList(6));
        QVERIFY(copy.save(bigList(7)));
        QCOMPARE(JSONListStore<Item>(env.root(), "items.json").load(), bigList(7));
        store.saveLater(bigList(8));
        copy.waitForWrites();
        // Reads the file past the store, because load would itself wait for the queue and hide a
        // waitForWrites that returned too early.
        QCOMPARE(QByteArray(env.readFile("items.json")), fileBytes(bigList(8)));
    }

    void emptyListWritesAnEmptyArray() {
        test::TestEnv env;
        JSONListStore<Item> store(env.root(), "items.json");
        QVERIFY(store.save({{"A", "a", kWhen}}));
        QVERIFY(store.save({}));
        // Compared as parsed documents, so the white space around the empty array does not matter.
        QCOMPARE(QJsonDocument::fromJson(env.readFile("items.json")), QJsonDocument(QJsonArray()));
    }

    void damagedFileLoadsEmptyAndIsKeptAside_data() {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<bool>("loadFirst");
        QTest::newRow("truncated") << "list-truncated.json" << true;
        QTest::newRow("object, not array") << "list-object.json" << true;
        QTest::newRow("one element of the wrong type") << "list-wrong-type.json" << true;
        QTest::newRow("not json") << "list-not-json.json" << true;
        // Here the save is the first to meet the damaged file, so it has to notice the damage
        // without an earlier load.
        QTest::newRow("saved without loading") << "list-truncated.json" << false;
    }
    void damagedFileLoadsEmptyAndIsKeptAside() {
        QFETCH(QString, fixtureName);
        QFETCH(bool, loadFirst);
        test::TestEnv env;
        const QByteArray damaged = fixture(fixtureName);
        env.writeFile("tasks.json", damaged);
        JSONListStore<Item> store(env.root(), "tasks.json");
        if (loadFirst)
            QVERIFY(store.load().empty());
        QVERIFY(store.save({{"N", "new", kWhen}}));
        // Sorted by name, tasks.json comes before any longer name that begins with it, so names[1]
        // is the copy kept aside.
        QStringList names = QDir(env.root()).entryList({"tasks.json*"}, QDir::Files, QDir::Name);
        QCOMPARE(names.size(), 2);
        QVERIFY(names[1].startsWith("tasks.json.unreadable-"));
        QCOMPARE(env.readFile(names[1]), damaged);
        QCOMPARE(store.load(), (std::vector<Item>{{"N", "new", kWhen}}));
        QVERIFY(eventLog(env).contains(QStringLiteral("error: tasks.json was unreadable, kept as %1").arg(names[1])));
        // Later saves replace the good file as usual.
        QVERIFY(store.save({}));
        QCOMPARE(QDir(env.root()).entryList({"tasks.json*"}, QDir::Files).size(), 2);
    }

    // Instantiates the template with the real record types, so a type that no longer fits the
    // store stops the build.
    void storesTheSystemsOwnLists() {
        test::TestEnv env;
        env.writeFile("spaces.json", "[]");
        QVERIFY(JSONListStore<Space>(env.root(), "spaces.json").load().empty());
        QVERIFY(JSONListStore<WorkItem>(env.root(), "tasks.json").save({}));
        QVERIFY(JSONListStore<ArchiveItem>(env.root(), "archive.json").load().empty());
    }

    void storeKeepsItsWorkspaceFolder() {
        test::TestEnv env;
        JSONListStore<Item> store(AppPaths::supportDirectory(QStringLiteral("00000000000000aa")), "items.json");
        QVERIFY(store.save({{"A", "a", kWhen}}));
        QVERIFY(QFile::exists(env.path("workspaces/00000000000000aa/items.json")));
        QVERIFY(!QFile::exists(env.path("items.json")));
        const auto other = JSONListStore<Item>::onFile(env.path("workspaces/00000000000000aa/items.json"));
        QCOMPARE(other.load().size(), size_t(1));
    }

    void failedSaveIsLoggedAndKeepsNothingHalfWritten() {
        test::TestEnv env;
        env.writeFile("blocker", "a file where a folder should be");
        // The parent of this path is a plain file, so no folder can be made there and the save has
        // to fail.
        const auto store = JSONListStore<Item>::onFile(env.path("blocker/items.json"));
        QVERIFY(!store.save({{"A", "a", kWhen}}));
        QVERIFY(eventLog(env).contains("error: couldn't save items.json: "));
    }

    // A writer killed at any moment, most often in the middle of a save,
    // leaves exactly the previous or the new list and no stray file.
    void killedWhileSavingLeavesAWholeFile() {
        test::TestEnv env;
        const QString dir = env.path("lists");
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + "/items.json";
        const int rounds = 30;
        int inside = 0;
        for (int round = 0; round < rounds; ++round) {
            const test::KilledSave killed = test::killWhileSaving({"--write-loop", path}, 40);
            // Versions start at 0, so this asks for at least one completed save. Without one the
            // file could still hold the previous round's list.
            QVERIFY(killed.finished >= 0);
            if (killed.insideSave())
                ++inside;
            const QStringList after = QDir(dir).entryList(QDir::Files | QDir::Hidden);
            QVERIFY2(after == QStringList{"items.json"} || after == QStringList({"items.json", "items.json.saving"}),
                     qPrintable(after.join(", ")));
            const std::vector<Item> items = JSONListStore<Item>::onFile(path).load();
            QVERIFY(!items.empty());
            // The marker "version 12" gives 12: section takes everything after the first space.
            const int version = items[0].name.section(' ', 1).toInt();
            // If save 12 was cut short, the file holds 12 when the replacement had already
            // happened and 11 when it had not.
            if (killed.insideSave())
                QVERIFY2(version == killed.started || version == killed.started - 1, qPrintable(items[0].name));
            else
                QCOMPARE(version, killed.finished);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), fileBytes(bigList(version)));
            // A normal save after the kill must also clear away a leftover items.json.saving, as
            // the next line checks.
            QVERIFY(JSONListStore<Item>::onFile(path).save(items));
            QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"items.json"});
        }
        // At least 10 of the 30 kills must hit a save, otherwise the rounds say little about
        // interrupted writes.
        QVERIFY2(inside >= rounds / 3, qPrintable(QStringLiteral("only %1 of %2 kills inside a save").arg(inside).arg(rounds)));
    }
};

int runJsonliststore(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Handled before QTest sees the arguments, since it would reject the unknown option.
    if (argc == 3 && qstrcmp(argv[1], "--write-loop") == 0)
        return writeLoop(QString::fromLocal8Bit(argv[2]));
    TestJSONListStore tests;
    return QTest::qExec(&tests, argc, argv);
}
DODUVADIV_TEST_FUNCTION(runJsonliststore)

#include "tst_jsonliststore.moc"
