// MCPServer records, their file, the legacy conversion and the Keychain items
// (the real Secret Service under scripts/with-services).
#include "support/TestMain.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "mcp/MCPSecrets.h"
#include "mcp/MCPServer.h"
#include "mcp/MCPServerStore.h"
#include "records/Keychain.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <sys/stat.h>

using namespace doduvadiv;

// QTest columns and QFETCH store values as metatypes, so both types must be declared before the
// data functions use them. The macro has to stand at global scope, which is why it comes before
// the namespace.
Q_DECLARE_METATYPE(doduvadiv::MCPServer::Transport)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace tst_mcpserverstore {

// JSON text written with ' for a double quote and ~~ for "//", which keeps the
// test source readable for moc.
QByteArray j(const char *text) { return QByteArray(text).replace('\'', '"').replace("~~", "//"); }

// The upper-case form matters: the legacy file spells this id in lower case and must load as this
// one. Its first eight characters also turn up in the fallback connector name "server-5e0f2a1b".
const QString idA = QStringLiteral("5E0F2A1B-3C4D-4E5F-8A9B-0C1D2E3F4A5B");
const QString idB = QStringLiteral("6F1A2B3C-4D5E-4F60-9A1B-2C3D4E5F6A7B");

// A record with both optional fields filled, which tests copy and then change in one place.
// `enabled` is left at its default, and the usability test relies on that being true.
MCPServer sample() {
    MCPServer s;
    s.id = idA;
    s.name = QStringLiteral("Notion");
    s.transport = MCPServer::Transport::ofStdio(QStringLiteral("npx"), {QStringLiteral("-y"), QStringLiteral("server-pkg")});
    s.auth = MCPServer::Auth::external(QStringLiteral("/home/u/.cursor/mcp.json"), QStringLiteral("mcpServers::notion"));
    s.origins = {QStringLiteral("Cursor"), QStringLiteral("Custom")};
    s.catalogID = QStringLiteral("notion");
    s.tools = {QStringLiteral("search")};
    s.status = MCPServer::Status::Connected;
    s.statusDetail = QStringLiteral("1 read-only of 3 tools");
    return s;
}

QJsonObject sampleJSON() { return sample().toJSON(); }

QByteArray file(const QList<QJsonObject> &records) {
    QJsonArray a;
    for (const QJsonObject &o : records)
        a.append(o);
    return QJsonDocument(a).toJson();
}

// Finds out whether a keyring works by really writing an item, since only a write shows that. The
// item is removed again by setting it to no value, so the probe leaves nothing behind.
bool keyringAvailable() {
    const Keychain keychain(std::nullopt);
    if (keychain.set(QStringLiteral("probe"), QStringLiteral("probe"))) {
        keychain.set(std::nullopt, QStringLiteral("probe"));
        return true;
    }
    return false;
}


// The tests start from sample(), first checking the record alone (its JSON form, derived names and
// usability) and then the store that keeps lists of records in a file. Store tests work in a
// TestEnv folder and look at the bytes, file names and event log left there, not just at return
// values. Those that need stored secrets first ask keyringAvailable() and are skipped without a
// keyring, unless one was promised.
class TestMCPServerStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordJSONRoundTrips() {
        const QJsonObject o = sampleJSON();
        // A transport is an object with a single key naming its kind, and the values sit in an
        // object under that key. Auth has the same shape.
        QCOMPARE(o.value("transport").toObject(),
                 QJsonObject({{"stdio", QJsonObject{{"command", "npx"}, {"args", QJsonArray{"-y", "server-pkg"}}}}}));
        QCOMPARE(o.value("auth").toObject(),
                 QJsonObject({{"external", QJsonObject{{"file", "/home/u/.cursor/mcp.json"}, {"key", "mcpServers::notion"}}}}));
        QCOMPARE(MCPServer::fromJSON(o), sample());

        MCPServer plain = sample();
        plain.transport = MCPServer::Transport::ofURL(QStringLiteral("https://mcp.notion.com/mcp"));
        plain.auth = MCPServer::Auth::oauth();
        plain.catalogID.reset();
        plain.statusDetail.reset();
        const QJsonObject written = plain.toJSON();
        // The URL has no field name of its own and is stored under "_0". A kind without values,
        // such as oauth, still gets an empty object.
        QCOMPARE(written.value("transport").toObject(), QJsonObject({{"url", QJsonObject{{"_0", "https://mcp.notion.com/mcp"}}}}));
        QCOMPARE(written.value("auth").toObject(), QJsonObject({{"oauth", QJsonObject()}}));
        // Unset optional fields are left out rather than written as null.
        QVERIFY(!written.contains("catalogID") && !written.contains("statusDetail"));
        // QJsonObject returns its keys sorted, so this list checks which fields are present, not
        // the order they were inserted.
        QCOMPARE(written.keys(), QStringList({"auth", "enabled", "id", "name", "origins", "status", "tools", "transport"}));
        QCOMPARE(MCPServer::fromJSON(written), plain);
    }

    void badRecordsFailToRead_data() {
        QTest::addColumn<QJsonObject>("record");
        QJsonObject o = sampleJSON();
        // Both helpers change a copy of a good record, so each row has just one fault and a
        // failure can't come from anything else.
        auto with = [&](const char *key, const QJsonValue &v) {
            QJsonObject c = o;
            c.insert(key, v);
            return c;
        };
        auto without = [&](const char *key) {
            QJsonObject c = o;
            c.remove(key);
            return c;
        };
        // Each of the two transports would be valid alone; together they leave the kind undecided,
        // so the record is refused instead of one being picked.
        QTest::newRow("transport with two keys")
            << with("transport", QJsonObject{{"url", QJsonObject{{"_0", "https://x"}}}, {"stdio", QJsonObject{{"command", "a"}, {"args", QJsonArray()}}}});
        QTest::newRow("transport with no key") << with("transport", QJsonObject());
        QTest::newRow("unknown transport") << with("transport", QJsonObject{{"ws", QJsonObject()}});
        // The address is given directly as a string, without the inner object holding "_0".
        QTest::newRow("url without _0") << with("transport", QJsonObject{{"url", "https://x"}});
        QTest::newRow("unknown auth") << with("auth", QJsonObject{{"basic", QJsonObject()}});
        QTest::newRow("unknown status") << with("status", "sleeping");
        QTest::newRow("id not a UUID") << with("id", "abc");
        QTest::newRow("args not strings") << with("transport", QJsonObject{{"stdio", QJsonObject{{"command", "a"}, {"args", QJsonArray{1}}}}});
        // A missing list is an error and isn't read as an empty one, unlike a missing catalogID,
        // which is allowed.
        QTest::newRow("missing origins") << without("origins");
        QTest::newRow("missing enabled") << without("enabled");
        QTest::newRow("missing tools") << without("tools");
    }
    void badRecordsFailToRead() {
        QFETCH(QJsonObject, record);
        QVERIFY_THROWS_EXCEPTION(DecodeError, MCPServer::fromJSON(record));
    }

    void derivedNames_data() {
        QTest::addColumn<MCPServer::Transport>("transport");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("catalogID");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("connector");
        using T = MCPServer::Transport;
        // The fingerprint joins command and arguments with spaces. From the name, the identity key
        // keeps only letters, in lower case, while the connector turns each run of other
        // characters into one hyphen and drops it at the end: " (" gives "-" and ")" gives
        // nothing.
        QTest::newRow("command with arguments") << T::ofStdio("npx", {"-y", "server-pkg"}) << "My GitHub (work)"
                                                << std::optional<QString>() << "cmd:npx -y server-pkg"
                                                << "name:mygithubwork" << "my-github-work";
        QTest::newRow("command alone") << T::ofStdio("npx", {}) << "Git-Hub" << std::optional<QString>() << "cmd:npx"
                                       << "name:github" << "git-hub";
        // The catalog id replaces the name in the identity key only; the connector still comes
        // from the name. The fingerprint puts the whole URL in lower case, path included, and
        // drops the trailing slash.
        QTest::newRow("catalog id wins") << T::ofURL("HTTPS://Mcp.Example.com/MCP/") << "Git-Hub"
                                         << std::optional<QString>("github") << "url:https://mcp.example.com/mcp"
                                         << "catalog:github" << "git-hub";
        // Slashes are stripped from both ends, however many there are. A name with nothing to keep
        // leaves the identity key as a bare "name:", and the connector falls back to the start of
        // the record's id so that it is never empty.
        QTest::newRow("no letters") << T::ofURL("//x//") << "!!!" << std::optional<QString>() << "url:x" << "name:"
                                    << "server-5e0f2a1b";
        // Letters outside ASCII are kept and put in lower case where they have one, so "Ünïcode"
        // becomes "ünïcode" and names in other scripts don't collapse to nothing.
        QTest::newRow("other scripts") << T::ofURL("u") << "Café Ünïcode 東京" << std::optional<QString>() << "url:u"
                                       << "name:caféünïcode東京" << "café-ünïcode-東京";
    }
    void derivedNames() {
        QFETCH(MCPServer::Transport, transport);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, catalogID);
        QFETCH(QString, fingerprint);
        QFETCH(QString, identity);
        QFETCH(QString, connector);
        MCPServer s = sample();
        s.transport = transport;
        s.name = name;
        s.catalogID = catalogID;
        QCOMPARE(s.fingerprint(), fingerprint);
        QCOMPARE(s.identityKey(), identity);
        QCOMPARE(s.connectorName(), connector);
    }

    void usableNeedsSwitchStatusAndTools() {
        MCPServer s = sample();
        QVERIFY(s.isUsable());
        s.tools.clear();
        QVERIFY(!s.isUsable());
        // Starting again from sample() each time means only one condition is broken at once. In
        // the last case the tools are still there and the switch is on, yet the status alone makes
        // the record unusable.
        s = sample();
        s.enabled = false;
        QVERIFY(!s.isUsable());
        s = sample();
        s.status = MCPServer::Status::NeedsSignIn;
        QVERIFY(!s.isUsable());
    }

    void storeSavesAndLoads() {
        test::TestEnv env;
        const MCPServerStore store = MCPServerStore{env.path("mcp-servers.json"), env.keychain()};
        QCOMPARE(store.path, env.path("mcp-servers.json"));
        // A file that doesn't exist yet is an empty list, not an error.
        QVERIFY(store.load().isEmpty());
        MCPServer b = sample();
        b.id = idB;
        b.catalogID.reset();
        QVERIFY(store.save({sample(), b}));
        QCOMPARE(store.load(), (QList<MCPServer>{sample(), b}));
        // Pretty-printed, keys sorted at every level.
        const QByteArray bytes = env.readFile("mcp-servers.json");
        QVERIFY(bytes.contains("\n    {\n        \"auth\": {\n            \"external\": {\n                \"file\""));
        QVERIFY(!bytes.contains("catalogID\": null"));
    }

    void unchangedListLeavesTheFileAlone() {
        test::TestEnv env;
        const MCPServerStore store{env.path("mcp-servers.json"), env.keychain()};
        // Inode and modification time together catch both ways of writing: replacing the file by
        // rename changes the inode, writing in place changes the time. Nanoseconds are used
        // because two saves can fall within one second. A failed stat gives {0, 0}, which is why
        // the first result is checked for a nonzero inode.
        const auto identity = [&] {
            struct stat info {};
            if (::stat(QFile::encodeName(store.path).constData(), &info) != 0)
                return std::pair<ino_t, qint64>{0, 0};
            return std::pair<ino_t, qint64>{info.st_ino, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
        };
        QVERIFY(store.save({sample()}));
        const auto written = identity();
        QVERIFY(written.first != 0);
        // Saving an equal list reports success without touching the file.
        QVERIFY(store.save({sample()}));
        QVERIFY(identity() == written);
        MCPServer changed = sample();
        changed.status = MCPServer::Status::NeedsSignIn;
        QVERIFY(store.save({changed}));
        QVERIFY(identity() != written);
        QCOMPARE(store.load(), QList<MCPServer>{changed});
    }

    void unreadableFileFallsBackAndIsKeptAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("truncated") << file({sampleJSON()}).left(40);
        QJsonObject bad = sampleJSON();
        bad.insert("status", "sleeping");
        // One bad record makes the whole file unreadable: load() returns nothing, not even the
        // good record, so the next save has to keep the old bytes.
        QTest::newRow("one record with an unknown status") << file({sampleJSON(), bad});
        // Valid JSON, but the top level must be an array.
        QTest::newRow("not a list") << QByteArray("{}");
    }
    void unreadableFileFallsBackAndIsKeptAside() {
        QFETCH(QByteArray, bytes);
        test::TestEnv env;
        env.writeFile("mcp-servers.json", bytes);
        const MCPServerStore store = MCPServerStore{env.path("mcp-servers.json"), env.keychain()};
        QVERIFY(store.load().isEmpty()); // no legacy file either
        // This save succeeds, yet must not destroy what couldn't be read: the old bytes move to a
        // second file and the new list takes the usual name.
        QVERIFY(store.save({sample()}));
        // Sorted by name, the plain file comes first because its name is a prefix of the other, so
        // names[1] is the copy kept aside.
        const QStringList names = QDir(env.root()).entryList({"mcp-servers.json*"}, QDir::Files, QDir::Name);
        QCOMPARE(names.size(), 2);
        QVERIFY(names[1].startsWith("mcp-servers.json.unreadable-"));
        QCOMPARE(env.readFile(names[1]), bytes);
        QCOMPARE(store.load(), QList<MCPServer>{sample()});
        // The log has to be flushed before its file is read, or the line may not be there yet.
        EventLog::shared()->flush();
        QVERIFY(env.readFile("events.log").contains("error: mcp-servers.json was unreadable, kept as " + names[1].toUtf8()));
    }

    void failedSaveIsReported() {
        test::TestEnv env;
        // A path below a regular file can't be created by anyone, so the save fails even when the
        // tests run as root, where a read-only folder would not stop it.
        env.writeFile("blocker", "a file where a folder should be");
        const MCPServerStore store{env.path("blocker/mcp-servers.json"), env.keychain()};
        QVERIFY(!store.save({sample()}));
        EventLog::shared()->flush();
        QVERIFY(env.readFile("events.log").contains("error: couldn't save mcp-servers.json: "));
    }

    void legacyListIsConverted() {
        test::TestEnv env;
        // The conversion picks each server's auth by looking for a stored token, so this test
        // needs a working keyring.
        if (!keyringAvailable())
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus; run under scripts/with-services");
        env.writeFile("remote-servers.json",
                      j("[{'id': '5e0f2a1b-3c4d-4e5f-8a9b-0c1d2e3f4a5b', 'name': 'Wiki', 'url': 'https:~~wiki.example/mcp', 'enabled': true, 'tools': ['search', 'read']},\n"
                        " {'id': '6F1A2B3C-4D5E-4F60-9A1B-2C3D4E5F6A7B', 'name': 'Off', 'url': 'https:~~off.example/mcp', 'enabled': false, 'tools': []}]"));
        // Only the first server gets a token, so it must load with token auth and the second with
        // none. The token is stored under the upper-case id while the legacy file has it in lower
        // case, so it is found only if the id is normalised first.
        QVERIFY(MCPSecrets::setToken(env.keychain(), QStringLiteral("legacy-token"), idA));
        // An unreadable new file turns to the legacy one too.
        env.writeFile("mcp-servers.json", "[{\"id\":");
        const QList<MCPServer> servers = MCPServerStore{env.path("mcp-servers.json"), env.keychain()}.load();
        QCOMPARE(servers.size(), 2);
        QCOMPARE(servers[0].id, idA);
        QCOMPARE(servers[0].transport, MCPServer::Transport::ofURL("https://wiki.example/mcp"));
        QCOMPARE(servers[0].auth, MCPServer::Auth::token());
        QCOMPARE(servers[0].origins, QStringList{"Custom"});
        // The first server brings tools along and counts as Connected; the second, switched off
        // and without tools, starts as Unknown.
        QCOMPARE(servers[0].status, MCPServer::Status::Connected);
        QCOMPARE(servers[0].tools, QStringList({"search", "read"}));
        QVERIFY(servers[0].enabled && !servers[0].catalogID && !servers[0].statusDetail);
        QCOMPARE(servers[1].auth, MCPServer::Auth::none());
        QCOMPARE(servers[1].status, MCPServer::Status::Unknown);
        QVERIFY(!servers[1].enabled);
        // Loading writes nothing.
        QCOMPARE(env.readFile("mcp-servers.json"), QByteArray("[{\"id\":"));
        QCOMPARE(MCPSecrets::token(env.keychain(), idA), std::optional<QString>("legacy-token"));
    }

    void secretsLiveInTheKeychain() {
        test::TestEnv env;
        if (!keyringAvailable())
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus; run under scripts/with-services");
        // The account names are fixed here as text because items already in a user's keyring are
        // found by them; another prefix would leave those behind.
        QCOMPARE(MCPSecrets::tokenAccount(idA), "mcp-token-" + idA);
        QCOMPARE(MCPSecrets::oauthAccount(idA), "mcp-oauth-" + idA);
        QVERIFY(MCPSecrets::setToken(env.keychain(), QStringLiteral("t1"), idA));
        // Reading through the plain Keychain shows that the token is really stored under that
        // account name.
        QCOMPARE(env.keychain().get("mcp-token-" + idA), std::optional<QString>("t1"));
        QVERIFY(MCPSecrets::setToken(env.keychain(), QStringLiteral(""), idA));
        QVERIFY(!MCPSecrets::token(env.keychain(), idA));
        QVERIFY(MCPSecrets::setOAuthText(env.keychain(), QStringLiteral(R"({"accessToken":"a"})"), idA));
        // Both kinds of secret are stored before remove(), so the check after it shows that one
        // call clears both.
        QVERIFY(MCPSecrets::setToken(env.keychain(), QStringLiteral("t2"), idA));
        MCPSecrets::remove(env.keychain(), idA);
        QVERIFY(!MCPSecrets::token(env.keychain(), idA) && !MCPSecrets::oauthText(env.keychain(), idA));
        MCPSecrets::remove(env.keychain(), idB); // nothing stored: silently fine
    }

    void failedSecretWritesAreReported() {
        test::TestEnv env;
        // The backend is shared by the whole process, so it is kept here and put back below.
        const std::shared_ptr<SecretStore> saved = Keychain::backend();
        Keychain::setBackend(nullptr); // no keyring: every write fails
        const bool stored = MCPSecrets::setToken(env.keychain(), QStringLiteral("t"), idA);
        const bool storedOAuth = MCPSecrets::setOAuthText(env.keychain(), QStringLiteral("{}"), idA);
        // Restored before the check, because a failing QVERIFY returns from the function at once
        // and would leave the tests that follow without a keyring.
        Keychain::setBackend(saved);
        QVERIFY(!stored && !storedOAuth);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMCPServerStore)
} // namespace tst_mcpserverstore

#include "tst_mcpserverstore.moc"
