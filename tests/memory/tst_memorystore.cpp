// memory.json on a real file system: its exact form, and damaged files.
#include "support/TestMain.h"
#include "base/EventLog.h"
#include "memory/MemoryStore.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;

namespace tst_memorystore {
// Minutes are fixed at 30, so utc(4, 15) is written to the file as 2025-03-04T15:30:00Z.
QDateTime utc(int day, int hour) { return QDateTime(QDate(2025, 3, day), QTime(hour, 30), Qt::UTC); }

LearnedMemory sample() {
    LearnedMemory m;
    m.terms.insert("sla", {"SLA", "Service level agreement", "Weekly sync", 3, utc(4, 15)});
    m.facts = {{"Launch moves to May", "Planning", utc(4, 15)}, {"Action item: send the deck", "Planning", utc(4, 15)}};
    m.people = {{"Ann Lee", 2}, {"bob@example.com", 1}};
    m.learnedMeetings = {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"};
    return m;
}

QString eventLog(const test::TestEnv &env) {
    // Entries may not have reached the file yet, so the log is flushed before it is read.
    EventLog::shared()->flush();
    return QString::fromUtf8(env.readFile("events.log"));
}

// The part after "unreadable-" is left open; the tests take the full name from this list.
QStringList keptAside(const test::TestEnv &env) {
    return QDir(env.root()).entryList({"memory.json.unreadable-*"}, QDir::Files);
}

// MemoryStore keeps one LearnedMemory in one JSON file. load() gives an empty memory when the file
// is missing or damaged, and save() returns false when it cannot write. A damaged file lives on
// under another name. Each test has its own TestEnv to put its files in.
class TestMemoryStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesOneCompactSortedLine() {
        test::TestEnv env;
        const MemoryStore store = MemoryStore(env.path("memory.json"));
        QCOMPARE(store.path, env.path("memory.json"));
        QVERIFY(store.save(sample()));
        // Members are sorted by name at each level, while facts keep their order. The comparison
        // is byte for byte, so an added space or a final newline would fail it.
        QCOMPARE(env.readFile("memory.json"),
                 QByteArray(R"({"facts":[{"date":"2025-03-04T15:30:00Z","meeting":"Planning","text":"Launch moves to May"},)"
                            R"({"date":"2025-03-04T15:30:00Z","meeting":"Planning","text":"Action item: send the deck"}],)"
                            R"("learnedMeetings":["0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"],)"
                            R"("people":{"Ann Lee":2,"bob@example.com":1},)"
                            R"("terms":{"sla":{"lastSeen":"2025-03-04T15:30:00Z","meaning":"Service level agreement",)"
                            R"("source":"Weekly sync","term":"SLA","timesSeen":3}}})"));
        QCOMPARE(store.load(), sample());
        QVERIFY(keptAside(env).isEmpty());
    }

    // A missing file is a normal start, not damage, so nothing is set aside. An empty memory is
    // still written with its four members, since reading fails when, say, "facts" is absent.
    void missingFileIsEmpty() {
        test::TestEnv env;
        const MemoryStore store = MemoryStore(env.path("memory.json"));
        QCOMPARE(store.load(), LearnedMemory());
        QVERIFY(store.save(LearnedMemory()));
        QCOMPARE(env.readFile("memory.json"), QByteArray(R"({"facts":[],"learnedMeetings":[],"people":{},"terms":{}})"));
        QVERIFY(keptAside(env).isEmpty());
    }

    void damagedFilesLoadEmptyAndAreKeptAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray whole = QJsonDocument(sample().toJson()).toJson(QJsonDocument::Compact);
        // Half the text is no longer valid JSON. The rows from here to "an array" do parse, but
        // hold something the decoder refuses.
        QTest::newRow("truncated") << whole.left(whole.size() / 2);
        QJsonObject o = sample().toJson();
        o.remove("learnedMeetings");
        QTest::newRow("no learnedMeetings") << QJsonDocument(o).toJson();
        o = sample().toJson();
        o.insert("people", QJsonObject{{"Ann", "2"}});
        QTest::newRow("count as text") << QJsonDocument(o).toJson();
        o = sample().toJson();
        o.insert("learnedMeetings", QJsonArray{"not-a-uuid"});
        QTest::newRow("bad meeting id") << QJsonDocument(o).toJson();
        o = sample().toJson();
        o.insert("facts", QJsonArray{QJsonObject{{"date", "March 4"}, {"meeting", "x"}, {"text", "y"}}});
        QTest::newRow("bad date") << QJsonDocument(o).toJson();
        QTest::newRow("an array") << QByteArray("[]");
        // The length is given because the first byte is zero; without it the array would end there
        // and be empty.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4);
    }
    void damagedFilesLoadEmptyAndAreKeptAside() {
        QFETCH(QByteArray, bytes);
        test::TestEnv env;
        env.writeFile("memory.json", bytes);
        const MemoryStore store = MemoryStore(env.path("memory.json"));
        QCOMPARE(store.load(), LearnedMemory());

        // Saving must not destroy the damaged file: afterwards its bytes are found under the kept
        // name and the new content under memory.json.
        QVERIFY(store.save(sample()));
        const QStringList kept = keptAside(env);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(env.readFile(kept[0]), bytes); // nothing the user had is lost
        QVERIFY(eventLog(env).contains("error: memory.json was unreadable, kept as " + kept[0]));
        QCOMPARE(store.load(), sample());

        // The good file is replaced as usual from then on.
        QVERIFY(store.save(LearnedMemory()));
        // Still 1: a readable file is not set aside when it is replaced.
        QCOMPARE(keptAside(env).size(), 1);
    }

    // Unknown members are passed over, while a missing one such as "learnedMeetings" makes the
    // file unreadable.
    void extraMembersAreIgnored() {
        test::TestEnv env;
        QJsonObject o = sample().toJson();
        o.insert("version", 2);
        env.writeFile("memory.json", QJsonDocument(o).toJson());
        QCOMPARE(MemoryStore(env.path("memory.json")).load(), sample());
    }

    void failedSaveIsLoggedAndReported() {
        test::TestEnv env;
        env.writeFile("blocker", "a file where a folder should be");
        // A regular file stands where the folder should be, so the path cannot be created. save()
        // answers with false and a log entry, and leaves that file alone.
        const MemoryStore store(env.path("blocker/memory.json"));
        QVERIFY(!store.save(sample()));
        QVERIFY(eventLog(env).contains("error: couldn't save memory.json: "));
        QCOMPARE(env.readFile("blocker"), QByteArray("a file where a folder should be"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMemoryStore)
} // namespace tst_memorystore

#include "tst_memorystore.moc"
