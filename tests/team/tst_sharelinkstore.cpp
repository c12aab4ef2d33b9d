/*
 * Checks that ShareLinkStore keeps meeting ids and their links in share-links.json through a save
 * and a load, and what it does when that file can't be read or written. Each case makes its own
 * TestEnv folder and points a store into it. The results are judged by the file's exact bytes, the
 * names in the folder and the text of the event log.
 */
#include "support/TestMain.h"
#include "base/EventLog.h"
#include "support/TestEnv.h"
#include "team/ShareLinkStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace doduvadiv;

namespace tst_sharelinkstore {

QString eventLog(const test::TestEnv &env) {
    // Flushed first, so that entries still waiting in the log are in events.log when it is read.
    EventLog::shared()->flush();
    return QString::fromUtf8(env.readFile("events.log"));
}

const QString meetingA = QStringLiteral("0F2C6A9E-4B1D-4C39-9E0B-2A7F1D3C5B88");
const QString meetingB = QStringLiteral("1A2B3C4D-0000-4000-8000-000000000001");

class TestShareLinkStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savesSortedAndLoadsBack() {
        test::TestEnv env;
        const ShareLinkStore store = ShareLinkStore::in(env.root());
        QVERIFY(store.load().isEmpty());
        QVERIFY(!QFile::exists(store.path)); // loading creates nothing
        // Given with 1A2B before 0F2C, while the file is expected with 0F2C first: the order comes
        // from the keys.
        const QMap<QString, QString> links{{meetingB, "https://links.team.test/b"}, {meetingA, "https://links.team.test/a"}};
        store.save(links);
        QCOMPARE(store.load(), links);
        // In QFile's permission bits 0x0070 is the group and 0x0007 everyone else, so no bit of
        // either may be set.
        QCOMPARE(QFileInfo(store.path).permissions() & 0x0077, QFile::Permissions()); // owner-only
        QCOMPARE(env.readFile("share-links.json"),
                 QByteArray("{\n    \"" + meetingA.toUtf8() + "\": \"https://links.team.test/a\",\n    \"" +
                            meetingB.toUtf8() + "\": \"https://links.team.test/b\"\n}\n"));
        store.save({});
        QCOMPARE(env.readFile("share-links.json"), QByteArray("{\n}\n"));
    }

    // A file it cannot read loads empty, and is kept aside before it is replaced.
    void unreadableFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a value that is not text") << QByteArray("{\"A\":\"https://x\",\"B\":3}");
        QTest::newRow("an array") << QByteArray("[\"https://x\"]");
        QTest::newRow("not JSON") << QByteArray("{\"A\": \"https://x");
    }
    void unreadableFiles() {
        QFETCH(QByteArray, bytes);
        test::TestEnv env;
        env.writeFile("share-links.json", bytes);
        const ShareLinkStore store = ShareLinkStore::in(env.root());
        QVERIFY(store.load().isEmpty());
        store.save({{meetingA, "https://links.team.test/a"}});
        // Matched by pattern, as the test doesn't fix what follows the last hyphen.
        const QStringList kept = QDir(env.root()).entryList({"share-links.json.unreadable-*"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(env.readFile(kept.first()), bytes);
        QVERIFY(eventLog(env).contains(QStringLiteral("error: share-links.json was unreadable, kept as %1").arg(kept.first())));
        QCOMPARE(store.load().size(), 1);
        store.save({}); // a readable file is simply replaced
        // Two files: share-links.json and the one copy kept earlier. A third would mean that a
        // readable file was put aside too.
        QCOMPARE(QDir(env.root()).entryList({"share-links.json*"}, QDir::Files).size(), 2);
    }

    void failedSaveIsLogged() {
        test::TestEnv env;
        // A plain file in the folder's place makes the path impossible to create, whatever the
        // user's rights.
        env.writeFile("blocker", "a file where a folder should be");
        const ShareLinkStore store{env.path("blocker/share-links.json")};
        store.save({{meetingA, "https://links.team.test/a"}});
        QVERIFY(eventLog(env).contains("error: couldn't save share-links.json: "));
        QCOMPARE(env.readFile("blocker"), QByteArray("a file where a folder should be"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestShareLinkStore)
} // namespace tst_sharelinkstore

#include "tst_sharelinkstore.moc"
