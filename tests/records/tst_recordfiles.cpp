// "spaces.json" and "archive.json" through the list store, and what damaged
// files of either do.
#include "support/TestMain.h"
#include "records/ArchiveItem.h"
#include "records/JSONListStore.h"
#include "records/Space.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QTest>

using namespace doduvadiv;

namespace {

// One valid element without the list brackets. Other tests search this text for the exact "about"
// field and for "Payments"; if the wording changes, their replace calls find nothing and quietly
// leave the JSON as it was.
QByteArray spaceJson(const QByteArray &extra = {}) {
    return R"({"id":"5A3B1E00-0000-4000-8000-0000000000AA","name":"Payments","about":"billing","color":"teal")" + extra + "}";
}

// The kind goes between the quotes unescaped. The text has no spaceID, html or null in it, which
// archiveOptionalsStayAbsent relies on when it searches the saved bytes.
QByteArray itemJson(const QByteArray &kind = "document", const QByteArray &extra = {}) {
    return R"({"id":"11111111-2222-4333-8444-555555555555","title":"Plan","kind":")" + kind +
           R"(","markdown":"# Plan","request":"write a plan","createdAt":"2026-03-02T09:15:07Z","meetingIDs":[])" + extra + "}";
}

// Damaged or hostile file contents; each must load as an empty list.
void hostileRows(const QByteArray &good) {
    // The element passed in must be valid by itself, so that the damage around it is the only
    // reason for an empty list.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("hello");
    // The closing bracket is missing; the complete element before the break is not rescued.
    QTest::newRow("truncated") << QByteArray("[" + good);
    QTest::newRow("object instead of array") << good;
    QTest::newRow("array of strings") << QByteArray(R"(["a","b"])");
    // One bad element empties the whole list, even next to a good one.
    QTest::newRow("null element") << QByteArray("[" + good + ",null]");
    QTest::newRow("nested array element") << QByteArray("[[" + good + "]]");
    QTest::newRow("empty object element") << QByteArray("[" + good + ",{}]");
    QTest::newRow("invalid utf-8") << QByteArray("[\xff\xfe\xfd]");
    // The length is given because the bytes contain NUL; without it the array would end after "[".
    QTest::newRow("nul bytes") << QByteArray("[\0\0\0]", 5);
    // A parser that recursed once per bracket without a limit could run out of stack here.
    QTest::newRow("deep nesting") << QByteArray(100000, '[');
    QTest::newRow("number") << QByteArray("42");
    QTest::newRow("huge garbage") << QByteArray(4 * 1024 * 1024, 'x');
}

} // namespace

// The tests share one temporary directory and reuse the same file names, so each writes its own
// content before loading.
class TestRecordFiles : public QObject {
    Q_OBJECT
    test::TestEnv env;

    QString path(const QString &name) { return QDir(env.tempDir()).filePath(name); }
    // The helper returns void because QVERIFY leaves the function with a plain return. The file is
    // flushed and closed when f goes out of scope, before a store reads it.
    void write(const QString &name, const QByteArray &bytes) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private Q_SLOTS:
    void spacesRoundTrip() {
        write("spaces.json", "[" + spaceJson() + "]");
        auto store = JSONListStore<Space>::onFile(path("spaces.json"));
        auto spaces = store.load();
        QCOMPARE(spaces.size(), size_t(1));
        spaces[0].color = QStringLiteral("magenta"); // outside the palette, kept as written
        spaces.push_back(Space::makeNew());
        QVERIFY(store.save(spaces));
        // The list read back must equal the one saved, including the unknown colour and the newly
        // made space.
        QCOMPARE(store.load(), spaces);
    }

    void spaceWithoutAboutEmptiesTheList() {
        QByteArray without = spaceJson();
        // The comma goes with the field, so the JSON stays valid and the missing field is the only
        // fault.
        without.replace(R"("about":"billing",)", "");
        write("spaces.json", "[" + spaceJson() + "," + without + "]");
        QVERIFY(JSONListStore<Space>::onFile(path("spaces.json")).load().empty());
    }

    void archiveWithUnknownKindLoadsEmpty() {
        // The first item is valid by itself; the unknown kind in the second takes it down too.
        write("archive.json", "[" + itemJson() + "," + itemJson("video") + "]");
        QVERIFY(JSONListStore<ArchiveItem>::onFile(path("archive.json")).load().empty());
    }

    void archiveOptionalsStayAbsent() {
        write("archive.json", "[" + itemJson("canvas") + "]");
        auto store = JSONListStore<ArchiveItem>::onFile(path("archive.json"));
        auto items = store.load();
        QCOMPARE(items.size(), size_t(1));
        QVERIFY(!items[0].spaceID && !items[0].html);
        QVERIFY(store.save(items));
        QFile f(path("archive.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        // An unset optional must leave its key out altogether rather than write it as null, so the
        // raw bytes are searched, not the decoded items.
        QVERIFY(!written.contains("spaceID"));
        QVERIFY(!written.contains("html"));
        QVERIFY(!written.contains("null"));
        QCOMPARE(store.load(), items);
    }

    void hugeValuesStillLoad() {
        // Long texts are data, not damage.
        const QByteArray name(2 * 1024 * 1024, 'n');
        QByteArray big = spaceJson();
        // The quotes are part of the search, so the value is swapped as a whole and stays a JSON
        // string.
        big.replace("\"Payments\"", "\"" + name + "\"");
        write("spaces.json", "[" + big + "]");
        auto spaces = JSONListStore<Space>::onFile(path("spaces.json")).load();
        QCOMPARE(spaces.size(), size_t(1));
        // A byte count can be compared with a QString length because the name is plain ASCII, one
        // UTF-16 unit per byte.
        QCOMPARE(spaces[0].name.size(), name.size());
    }

    void hostileSpaces_data() { hostileRows(spaceJson()); }
    void hostileSpaces() {
        QFETCH(QByteArray, bytes);
        write("spaces.json", bytes);
        QVERIFY(JSONListStore<Space>::onFile(path("spaces.json")).load().empty());
    }

    void hostileArchive_data() { hostileRows(itemJson()); }
    void hostileArchive() {
        QFETCH(QByteArray, bytes);
        write("archive.json", bytes);
        QVERIFY(JSONListStore<ArchiveItem>::onFile(path("archive.json")).load().empty());
    }

    void damagedFileIsKeptBeforeASave() {
        // A good space followed by an empty object: load gives nothing, though the file still
        // holds data worth keeping.
        write("spaces.json", "[" + spaceJson() + ",{}]");
        auto store = JSONListStore<Space>::onFile(path("spaces.json"));
        QVERIFY(store.load().empty());
        // This save replaces the damaged file, so the old bytes must have been set aside by the
        // time it returns.
        QVERIFY(store.save({Space::makeNew()}));
        QStringList kept = QDir(env.tempDir()).entryList({"spaces.json.unreadable-*"});
        // Earlier tests load damaged versions of spaces.json but never save over them. A new test
        // that did so in this directory could leave a second copy and break this count.
        QCOMPARE(kept.size(), 1);
        QFile f(QDir(env.tempDir()).filePath(kept[0]));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The copy must match byte for byte, damage included.
        QCOMPARE(f.readAll(), QByteArray("[" + spaceJson() + ",{}]"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRecordFiles)
#include "tst_recordfiles.moc"
