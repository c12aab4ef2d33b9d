/*
 * Checks the connector names derived from remote servers and the JSON file that keeps the server
 * list. The names are tested on values alone, while the store works on a real file in a temporary
 * environment, including one it cannot read.
 */
#include "support/TestMain.h"
#include "mcp/RemoteServerStore.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
const QString id1 = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString id2 = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000002");
} // namespace

class TestRemoteServerStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectorNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("connector");
        QTest::newRow("capitals, blanks, parentheses") << " My Notes (Work) " << "my-notes-work";
        // Nothing of this name is left, so the connector is built from the first eight digits of
        // the id, in lower case.
        QTest::newRow("punctuation only") << "(!)" << "server-6f9619ff";
        QTest::newRow("letters of other scripts") << "Café Ünïcode 東京" << "café-ünïcode-東京";
    }
    void connectorNames() {
        QFETCH(QString, name);
        QFETCH(QString, connector);
        // The extra parentheses keep the macro from splitting the braced values at their commas.
        QCOMPARE((RemoteMCPServer{id1, name, "", true, {}}).connectorName(), connector);
    }

    void storeRoundTripAndBadFiles() {
        TestEnv env;
        const QString path = env.path("remote-servers.json");
        const RemoteServerStore store{path};
        // A missing file reads as an empty list, not as an error.
        QVERIFY(store.load().isEmpty());
        const QList<RemoteMCPServer> servers{{id1, "A", "https://a", true, {"x", "y"}}, {id2, "B", "https://b", false, {}}};
        store.save(servers);
        QCOMPARE(store.load(), servers);
        QVERIFY(env.readFile("remote-servers.json").contains("\n    {")); // pretty printed

        // One element without "tools": the whole list reads as empty, and the
        // file is kept aside before it is replaced.
        env.writeFile("remote-servers.json",
                      "[{\"id\":\"" + id1.toUtf8() + "\",\"name\":\"A\",\"url\":\"u\",\"enabled\":true}]");
        QVERIFY(store.load().isEmpty());
        store.save(servers);
        QCOMPARE(store.load(), servers);
        // Only the save after the unreadable file may leave a copy; the first save had nothing to
        // keep.
        const QStringList aside = QDir(env.root()).entryList({"remote-servers.json.unreadable-*"});
        QCOMPARE(aside.size(), 1);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRemoteServerStore)
#include "tst_remoteserverstore.moc"
