// The server actions on real MCP servers: the reference "everything" server
// (stdio and streamable HTTP) and the OAuth-protected peer, through the real
// pool and the real Secret Service. A recording opener plays the browser.
#include "support/TestMain.h"
#include "model/sources/MCPSourcesState.h"
#include "model/sources/SourcesAndServers.h"

#include "../../mcp/OAuthBrowser.h"
#include "../../mcp/OAuthPeer.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "mcp/MCPSecrets.h"
#include "model/settings/AppSettings.h"
#include "support/RefusingWrites.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <unistd.h>


using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_serveractions_integration {

// The script is run from node_modules under the peers directory, so the package has to be
// installed there before these tests can start it.
QString everything() {
    return peersDirectory() + QStringLiteral("/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
}

// A server of the OAuth peer, listed as found elsewhere.
MCPServer peerServer(const OAuthPeer &peer) {
    // Each call makes a fresh id. Two calls for the same peer give two entries with equal name and
    // address that can still be told apart, which the removal test uses.
    MCPServer listed;
    listed.id = JSON::newUUID();
    listed.name = QStringLiteral("Peer");
    // The address comes from the running peer, so the peer must be up before this is called.
    listed.transport = MCPServer::Transport::ofURL(peer.value(QStringLiteral("resource")));
    return listed;
}

// Real server list and connection pool around a scripted browser. The hooks start empty and are
// set by a test to act in the middle of a sign-in. The callbacks capture this, so a Rig must stay
// where it was built, and servers comes last because it uses the members above.
struct Rig {
    TestEnv env;
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>(env.root());
    OAuthBrowser browser;
    MCPOAuth::OpenAction open = browser.action();
    QList<QUrl> opened;
    int activated = 0;
    std::function<void()> onActivate;
    std::function<void()> onOpen; // before the browser goes to the page
    SourcesAndServers servers{env.root(), env.keychain(), log,
                              [this](const QUrl &url) {
                                  // Recorded before the hook and the browser run, so the page
                                  // counts as opened even when the hook removes the server.
                                  opened.append(url);
                                  if (onOpen)
                                      onOpen();
                                  open(url);
                                  // True tells the sign-in that the page was opened.
                                  return true;
                              },
                              [this] {
                                  // Counted first, so an activation is still seen when the hook
                                  // throws.
                                  ++activated;
                                  if (onActivate)
                                      onActivate();
                              }};
    // The pool is shared by the whole process, so its connections would outlast this Rig. The
    // destructor body runs before the members go, so the test folder still exists while they
    // close.
    ~Rig() { doduvadiv::waitFor(MCPPool::shared()->closeAll()); }

    // Gives the first match, or null when the name is not listed. The pointer leads into the list:
    // copy what you need from it before adding or removing servers.
    const MCPServer *find(const QString &name) const {
        for (const MCPServer &s : servers.mcpServers())
            if (s.name == name)
                return &s;
        return nullptr;
    }
    QString logText() {
        // Without the flush, lines still waiting to be written would be missing from the file.
        log->flush();
        return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
    }
};

// Tries a real write under a unique account name, so it cannot touch an existing entry, then
// deletes it by writing an empty optional. The answer is that of the first write.
bool keyringWorks(const TestEnv &env) {
    const QString account = QStringLiteral("probe-") + JSON::newUUID();
    const bool ok = env.keychain().set(QStringLiteral("x"), account);
    env.keychain().set(std::nullopt, account);
    return ok;
}

// An action's result is an optional text: empty when there is nothing to report, otherwise the
// message for the user. That is why the success checks read !result and print the text when they
// fail.
class TestServerActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A command line becomes an argument vector; the server connects, lists
    // as connected, and removing it stops its process and forgets its secrets.
    void everythingOverStdio() {
        Rig rig;
        // A baseline: other node children may already be running, so later checks compare with
        // this number and not with zero.
        const int before = int(test::nodeChildren().size());
        // The name is left empty and the command has stray blanks around it. "  node <path> stdio"
        // plus a tab must become command "node" with the arguments <path> and "stdio", and the
        // name is then taken from the command.
        const std::optional<QString> result = doduvadiv::waitFor(
            rig.servers.addCustomServer(QString(), QStringLiteral("  node ") + everything() + QStringLiteral(" stdio\t"),
                                        QString()));
        QVERIFY2(!result, qPrintable(result.value_or(QString())));
        QCOMPARE(rig.servers.mcpServers().size(), 1);
        const MCPServer server = rig.servers.mcpServers()[0];
        QCOMPARE(server.name, QStringLiteral("node"));
        QCOMPARE(server.transport.command, QStringLiteral("node"));
        QCOMPARE(server.transport.args, (QStringList{everything(), QStringLiteral("stdio")}));
        QCOMPARE(server.origins, QStringList{QStringLiteral("Custom")});
        QCOMPARE(server.status, MCPServer::Status::Connected);
        QVERIFY(server.enabled);
        QVERIFY(!server.tools.isEmpty());
        // Matched by pattern because the counts depend on the tools the server offers.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ read-only of \\d+ tools$")).match(server.statusDetail.value_or("")).hasMatch(),
                 qPrintable(server.statusDetail.value_or("-")));
        QVERIFY(rig.servers.connectingIDs().isEmpty()); // a custom add holds no key
        QVERIFY(rig.logText().contains(QStringLiteral("connected node: connected ")));

        // Listed under "Connected" on the screen, counted in use.
        AppSettings settings;
        // Built once and kept: the later counts show that it follows changes in servers without
        // being made anew.
        MCPSourcesState state(&rig.servers, &settings, false);
        QCOMPARE(state.connected()->rowCount(), 1);
        QCOMPARE(state.attention()->rowCount(), 0);
        QCOMPARE(state.inUseCount(), 1);
        // Switched off it stays connected, and is counted by the segment only.
        rig.servers.setServer(server.id, false);
        QCOMPARE(state.inUseCount(), 0);
        QCOMPARE(state.connectedCount(), 1);
        // Loads the file with a fresh store, which shows that the change was saved and not just
        // held in memory. The extra parentheses keep the comma inside the braces from splitting
        // the macro's arguments.
        QCOMPARE((MCPServerStore{rig.env.path(QStringLiteral("mcp-servers.json")), rig.env.keychain()}.load()),
                 rig.servers.mcpServers());

        // The server was switched off above, yet its process must still be running. Removal is
        // what ends it.
        QVERIFY(int(test::nodeChildren().size()) > before);
        rig.servers.removeServer(server.id);
        QVERIFY(rig.servers.mcpServers().isEmpty());
        QCOMPARE(state.connectedCount(), 0);
        // The process ends some time after removeServer() returns, so the count is polled for up
        // to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(int(test::nodeChildren().size()), before, 20000);
        QVERIFY(!MCPSecrets::token(rig.env.keychain(), server.id));
    }

    // Over streamable HTTP with a token: the token lands in the keyring; removing
    // the server deletes it.
    void everythingOverHTTPWithAToken() {
        // Uses a temporary environment so that the check comes before the peer process is started.
        if (!keyringWorks(TestEnv()))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus");
        QTcpServer probe;
        // Port 0 lets the system pick a free port. The socket is closed again before the peer
        // starts, since the peer has to bind the same number.
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess peer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The server takes its port from this variable.
        env.insert(QStringLiteral("PORT"), QString::number(port));
        peer.setProcessEnvironment(env);
        // The port may be announced on standard output or standard error; merged, one read covers
        // both.
        peer.setProcessChannelMode(QProcess::MergedChannels);
        peer.start(QStandardPaths::findExecutable(QStringLiteral("node")), {everything(), QStringLiteral("streamableHttp")});
        QByteArray seen;
        // The output is collected across reads because the number may arrive in pieces. Its
        // appearance is taken as the sign that the server is ready.
        QTRY_VERIFY_WITH_TIMEOUT((seen += peer.readAll()).contains(QByteArray::number(port)), 20000);

        Rig rig;
        const QString url = QStringLiteral("http://127.0.0.1:%1/mcp").arg(port);
        // The same call as for a command line; here the text is a web address, and the third
        // argument is the token.
        const std::optional<QString> result =
            doduvadiv::waitFor(rig.servers.addCustomServer(QStringLiteral("Everything"), url, QStringLiteral(" tok en ")));
        QVERIFY2(!result, qPrintable(result.value_or(QString())));
        const MCPServer *server = rig.find(QStringLiteral("Everything"));
        QVERIFY(server);
        QCOMPARE(server->auth, MCPServer::Auth::token());
        QCOMPARE(server->status, MCPServer::Status::Connected);
        // Stored as typed.
        QCOMPARE(MCPSecrets::token(rig.env.keychain(), server->id), std::optional<QString>(QStringLiteral(" tok en ")));
        // Copied because server points into the list that the next line changes.
        const QString id = server->id;
        rig.servers.removeServer(id);
        // Checked at once, without polling: the token must be gone when removeServer() returns.
        QVERIFY(!MCPSecrets::token(rig.env.keychain(), id));
        peer.kill();
        // Waits for the end, so that the QProcess is not destroyed while its process still runs.
        peer.waitForFinished(5000);
    }

    // Signing in to a listed server: the browser opens, the tokens land in the
    // keyring, the app comes back to the front and the server is checked again.
    void signInToAListedServer() {
        Rig rig;
        if (!keyringWorks(rig.env))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus");
        OAuthPeer peer(QStringLiteral("oauth-mcp-server.mjs"));
        OAUTH_PEER_OR_FAIL(peer);
        MCPServer listed = peerServer(peer);
        listed.origins = {QStringLiteral("Cursor")};
        rig.servers.setMCPServers({listed});
        // Establishes the starting state: without tokens the peer must be listed as needing a
        // sign-in, or the later Connected would prove nothing.
        doduvadiv::waitFor(rig.servers.checkServers(rig.servers.mcpServers()));
        QCOMPARE(rig.servers.mcpServers()[0].status, MCPServer::Status::NeedsSignIn);

        // Attached after the check above, so it counts the signals of the sign-in alone.
        QSignalSpy busy(&rig.servers, &SourcesAndServers::connectingIDsChanged);
        const std::optional<QString> result = doduvadiv::waitFor(rig.servers.signIn(listed.id));
        QVERIFY2(!result, qPrintable(result.value_or(QString())));
        QCOMPARE(busy.size(), 2); // the id came and went
        QVERIFY(rig.servers.connectingIDs().isEmpty());
        QCOMPARE(rig.opened.size(), 1);
        // One page was opened and the app was brought forward once.
        QCOMPARE(rig.activated, 1);
        const MCPServer &now = rig.servers.mcpServers()[0];
        QCOMPARE(now.auth, MCPServer::Auth::oauth());
        QCOMPARE(now.status, MCPServer::Status::Connected);
        QVERIFY(now.enabled);
        // The tokens are stored under the server's id, the same key that removal has to clear.
        QVERIFY(MCPSecrets::oauth(rig.env.keychain(), listed.id));
        // An id that is not listed changes nothing.
        QCOMPARE(doduvadiv::waitFor(rig.servers.signIn(JSON::newUUID())), std::optional<QString>());
        QCOMPARE(rig.opened.size(), 1);
    }

    // The user removes the server while it signs in: when the sign-in ends
    // it stays removed, with no tokens kept for it.
    void aServerRemovedDuringItsSignInStaysRemoved_data() {
        // Chooses the moment of removal: true is before the browser has answered, false is late,
        // when the app is being brought back.
        QTest::addColumn<bool>("atPage");
        QTest::newRow("while the sign-in page is open") << true;
        QTest::newRow("as the app comes back to the front") << false;
    }
    void aServerRemovedDuringItsSignInStaysRemoved() {
        QFETCH(bool, atPage);
        Rig rig;
        if (!keyringWorks(rig.env))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus");
        OAuthPeer peer(QStringLiteral("oauth-mcp-server.mjs"));
        OAUTH_PEER_OR_FAIL(peer);
        const MCPServer listed = peerServer(peer);
        // A second entry for the same peer. It must survive, which shows that removal goes by id
        // and not by address or name.
        const MCPServer other = peerServer(peer);
        rig.servers.setMCPServers({listed, other});
        (atPage ? rig.onOpen : rig.onActivate) = [&] { rig.servers.removeServer(listed.id); };
        const std::optional<QString> result = doduvadiv::waitFor(rig.servers.signIn(listed.id));
        // The user removed the server on purpose, so the sign-in ends without a message to show.
        QCOMPARE(result, std::optional<QString>());
        QCOMPARE(rig.opened.size(), 1);
        // Compares ids alone, so a changed status or detail does not matter here.
        const auto ids = [](const QList<MCPServer> &servers) {
            QStringList out;
            for (const MCPServer &s : servers)
                out << s.id;
            return out;
        };
        QCOMPARE(ids(rig.servers.mcpServers()), QStringList{other.id});
        // The file is checked as well, because an entry written back at the end of the sign-in
        // would return at the next load.
        QCOMPARE(ids(MCPServerStore{rig.env.path(QStringLiteral("mcp-servers.json")), rig.env.keychain()}.load()),
                 QStringList{other.id});
        // No tokens may be left behind, including those obtained after the removal.
        QVERIFY(!MCPSecrets::oauth(rig.env.keychain(), listed.id));
        QVERIFY(rig.servers.connectingIDs().isEmpty());
        QVERIFY(!rig.logText().contains(QStringLiteral("connected Peer")));
    }

    // A sign-in that cannot start (nothing answers there): nothing is stored,
    // and the entry's key leaves the busy set.
    void aFailedConnectStoresNothing() {
        Rig rig;
        CatalogEntry entry;
        entry.id = QStringLiteral("peer");
        entry.name = QStringLiteral("Peer");
        // Port 1 on the local machine, where no server is expected, so the first request fails
        // without leaving the computer.
        entry.url = QStringLiteral("http://127.0.0.1:1/mcp");
        entry.auth = {CatalogEntry::Auth::Kind::OAuth, {}};
        entry.scopes = {QStringLiteral("read")};
        // Not waited for yet: the entry's id must already be in the busy set when the call
        // returns, so that the screen can show it at once.
        auto connecting = rig.servers.connect(entry, MCPOAuth::Client(QStringLiteral("nobody-registered-me")));
        QVERIFY(rig.servers.connectingIDs().contains(QStringLiteral("peer")));
        const std::optional<QString> result = doduvadiv::waitFor(std::move(connecting));
        // Here a text is required, since the user has to learn that connecting failed.
        QVERIFY(result);
        QVERIFY(rig.opened.isEmpty());
        QVERIFY(rig.servers.connectingIDs().isEmpty());
        QVERIFY(rig.servers.mcpServers().isEmpty());
        // The file must not even be created, so a failed attempt leaves no empty list behind.
        QVERIFY(!QFileInfo::exists(rig.env.path(QStringLiteral("mcp-servers.json"))));
        QCOMPARE(rig.activated, 0);
    }

    // A sign-in whose last step throws still lets go of its key.
    void aThrowingSignInLetsGoOfItsKey() {
        Rig rig;
        if (!keyringWorks(rig.env))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus");
        OAuthPeer peer(QStringLiteral("oauth-mcp-server.mjs"));
        OAUTH_PEER_OR_FAIL(peer);
        const MCPServer listed = peerServer(peer);
        rig.servers.setMCPServers({listed});
        // Thrown from the activation callback, at the end of a sign-in that has otherwise gone
        // through.
        rig.onActivate = [] { throw std::runtime_error("no window"); };
        // The exception has to come out of the wait unchanged, not as a message.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, doduvadiv::waitFor(rig.servers.signIn(listed.id)));
        // The key must be released on this path too; if it stayed, the server would be shown as
        // connecting for good.
        QVERIFY(rig.servers.connectingIDs().isEmpty());
    }

    // A keyring that refuses writes: the sign-in is not a success and the
    // server keeps its old state.
    void aRefusedKeyringFailsTheSignIn() {
        Rig rig;
        if (!keyringWorks(rig.env))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus");
        OAuthPeer peer(QStringLiteral("oauth-mcp-server.mjs"));
        OAUTH_PEER_OR_FAIL(peer);
        const MCPServer listed = peerServer(peer);
        rig.servers.setMCPServers({listed});
        const auto real = Keychain::backend();
        // Swapped in after keyringWorks(), which needs a write to succeed, and wrapped around the
        // real backend.
        Keychain::setBackend(std::make_shared<RefusingWrites>(real));
        const std::optional<QString> result = doduvadiv::waitFor(rig.servers.signIn(listed.id));
        // Put back before the checks: a failing QVERIFY leaves the function at once, and the
        // backend is shared with the tests that follow.
        Keychain::setBackend(real);
        QVERIFY(result);
        // Compares the whole entry, so status, sign-in kind and enabled flag must all be as they
        // were.
        QCOMPARE(rig.servers.mcpServers()[0], listed);
        // The app comes to the front after a sign-in that worked, and this one did not.
        QCOMPARE(rig.activated, 0);
    }
};

} // namespace tst_serveractions_integration

using tst_serveractions_integration::TestServerActions;
DODUVADIV_TEST_GUILESS_MAIN(TestServerActions)
#include "tst_serveractions_integration.moc"
