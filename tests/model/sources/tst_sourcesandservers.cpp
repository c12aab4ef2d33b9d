// Scanning for servers, checking them and signing in to one, on the real
// connection pool and a loopback authorization server.
#include "support/TestMain.h"
#include "model/sources/SourcesAndServers.h"

#include "../../mcp/OAuthBrowser.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "mcp/MCPSecrets.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

// Compact bytes, used both for the loopback server's replies and for the configuration file a scan
// reads.
QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// A private home folder, so no configuration of this machine's user is scanned.
struct Home {
    QTemporaryDir dir;
    // Member initializers run before the constructor's body, so the old value is read before it is
    // replaced. The destructor puts it back also when a failed check leaves the test early.
    QByteArray saved = qgetenv("HOME");
    Home() { qputenv("HOME", dir.path().toUtf8()); }
    ~Home() { qputenv("HOME", saved); }
};

// An MCP server that only its authorization server lets in: metadata, an
// authorization page that sends the browser straight back, registration and tokens.
struct AuthServer {
    LoopbackServer server;
    QString authorizePage; // empty: this server's own

    AuthServer() {
        // The handler holds this object's address, so an AuthServer has to stay where it was
        // built. It reads authorizePage at each request, so a test may set the page after
        // construction.
        server.setHandler([this](const ReceivedRequest &r) { return answer(r); });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }
    QString mcpURL() const { return base() + QStringLiteral("/mcp"); }

    // A sign-in walks through these answers in turn: the two metadata documents, registration, the
    // authorization page's redirect, and last the token.
    ScriptedResponse answer(const ReceivedRequest &r) {
        // Cuts off the query, so "/authorize?state=x" matches as "/authorize". r.path itself stays
        // whole, since the redirect below reads its parameters from it.
        const QByteArray path = r.path.left(r.path.indexOf('?') < 0 ? r.path.size() : r.path.indexOf('?'));
        if (r.method == "POST" && path == "/register")
            return ScriptedResponse::json(R"({"client_id":"reg-client"})");
        if (r.method == "POST" && path == "/token")
            return ScriptedResponse::json(R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":3600})");
        // Must come after the two named endpoints, as it takes each remaining POST. Calls to /mcp
        // get 401 with or without a token, so this server never completes an MCP connection.
        if (r.method == "POST")
            return ScriptedResponse::json(R"({"error":"unauthorized"})", 401);
        // The well-known path ends in the resource's own path, "/mcp", and the document names this
        // same server as its authorization server, which leads the client to the next document.
        if (path == "/.well-known/oauth-protected-resource/mcp")
            return ScriptedResponse::json(json({{"resource", mcpURL()}, {"authorization_servers", QJsonArray{base()}}}));
        // Only the authorization page can be replaced. The other endpoints stay on this server, so
        // a refused page is the one thing that differs between the sign-in cases.
        if (path == "/.well-known/oauth-authorization-server")
            return ScriptedResponse::json(json({{"issuer", base()},
                                                {"authorization_endpoint",
                                                 authorizePage.isEmpty() ? base() + "/authorize" : authorizePage},
                                                {"token_endpoint", base() + "/token"},
                                                {"registration_endpoint", base() + "/register"}}));
        if (path == "/authorize") {
            const QUrlQuery query(QUrl(QString::fromUtf8(r.path)));
            // The redirect address arrives percent-encoded inside the query, so it is decoded in
            // full before it is used as a URL.
            QUrl back(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
            // The state goes back exactly as the client sent it, since a client compares it with
            // its own. The code is a fixed text that the token endpoint above does not look at.
            back.setQuery(QUrlQuery{{"code", "the-code"}, {"state", query.queryItemValue("state", QUrl::FullyDecoded)}});
            ScriptedResponse found = ScriptedResponse::text("", 302);
            found.headers.append({"Location", back.toEncoded()});
            return found;
        }
        return ScriptedResponse::json(R"({"error":"not found"})", 404);
    }
};

// Each call makes a new id, so two servers built here are told apart even with the same name.
// Fields not set here keep their defaults, such as no authentication.
MCPServer urlServer(const QString &url) {
    MCPServer server;
    server.id = JSON::newUUID();
    server.name = QStringLiteral("Docs");
    server.transport = MCPServer::Transport::ofURL(url);
    return server;
}

// For tests that open no sign-in page.
bool noBrowser(const QUrl &) { return false; }

// Flushed first, so that lines still held by the log are in the file when it is read.
QString logOf(const TestEnv &env, EventLog &log) {
    log.flush();
    return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
}

} // namespace

// Each test builds its own TestEnv and SourcesAndServers. Calls that return a result are waited
// for with waitFor; scans, refreshes and switches return at once, so their outcome is polled with
// the QTRY macros, which keep the event loop running.
class TestSourcesAndServers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A command found in another application's configuration is listed
    // switched off and is never run by the scan's check; a URL server is checked.
    void aScanNeverStartsACommandItAdded() {
        TestEnv env;
        Home home;
        auto log = std::make_shared<EventLog>(env.root());
        // The command's one effect is to create this file, so the file's presence tells whether
        // the command was run.
        const QString marker = env.tempDir() + QStringLiteral("/started");
        const QJsonObject config{
            {"mcpServers",
             QJsonObject{{"local", QJsonObject{{"command", "/bin/sh"},
                                               {"args", QJsonArray{"-c", "touch '" + marker + "'"}}}},
                         {"remote", QJsonObject{{"url", "http://127.0.0.1:1/mcp"}}}}}};
        // The file has to be in place before the scan, in the folder where the scan looks for this
        // application's configuration.
        QDir().mkpath(env.configHome() + QStringLiteral("/Claude"));
        QFile file(env.configHome() + QStringLiteral("/Claude/claude_desktop_config.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json(config));
        file.close();

        SourcesAndServers servers(env.root(), env.keychain(), log, noBrowser, [] {});
        servers.scanServers();
        // The flag is up as soon as the call returns, while the work is still ahead. This is what
        // lets the second call be ignored.
        QVERIFY(servers.scanningServers());
        servers.scanServers(); // ignored while the first runs
        QTRY_VERIFY_WITH_TIMEOUT(!servers.scanningServers(), 20000);
        QCOMPARE(servers.mcpServers().size(), 2);
        const MCPServer *command = nullptr;
        const MCPServer *remote = nullptr;
        // The conditional picks which pointer is assigned. Were both servers of one kind, the
        // other pointer would stay null and the next check would fail.
        for (const MCPServer &s : servers.mcpServers())
            (s.transport.kind == MCPServer::Transport::Kind::Stdio ? command : remote) = &s;
        QVERIFY(command && remote);
        QVERIFY(!command->enabled);
        // Unknown means no check was made, Failed that one was made and got no connection. The
        // pair shows that the command was passed over while the URL server was tried.
        QCOMPARE(command->status, MCPServer::Status::Unknown);
        QCOMPARE(remote->status, MCPServer::Status::Failed);
        // A second store reads the file back, so the saved list must equal the one in memory,
        // statuses included.
        QCOMPARE((MCPServerStore{env.path(QStringLiteral("mcp-servers.json")), env.keychain()}.load()), servers.mcpServers());
        QVERIFY(logOf(env, *log).contains(QStringLiteral("servers scanned: 2 new, 0 in use of 2")));

        // Known servers are not new the second time.
        servers.scanServers();
        QTRY_VERIFY_WITH_TIMEOUT(!servers.scanningServers(), 20000);
        // The servers found again are counted as known: the new ones drop from 2 to 0 while the
        // total stays 2.
        QVERIFY(logOf(env, *log).contains(QStringLiteral("servers scanned: 0 new, 0 in use of 2")));
        QVERIFY(!QFileInfo::exists(marker));

        // Once the user turns it on, a check runs it (so the marker would have shown a start).
        MCPServer on = *command;
        // Only this copy is switched on; the listed server stays off. The check is given the copy,
        // and its flag lets the command start.
        on.enabled = true;
        doduvadiv::waitFor(servers.checkServers({on}));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 10000);
    }

    void refreshFailureKeepsTheSources() {
        TestEnv env;
        Home home;
        // Points the refresh at a program that does not exist, so it fails in the same way whether
        // or not the machine has the real one.
        qputenv("CLAUDE_CLI", QByteArray("/nonexistent/claude"));
        SourcesAndServers servers(env.root(), env.keychain(), std::make_shared<EventLog>(env.root()), noBrowser, [] {});
        servers.refreshSources();
        QTRY_VERIFY_WITH_TIMEOUT(!servers.refreshingSources(), 20000);
        // No sources were set beforehand, so the failure must leave the list empty and be told
        // through the error instead.
        QVERIFY(servers.sourcesError());
        QVERIFY(servers.sources().isEmpty());
        // The variable belongs to the whole process, so it is taken away again for the tests that
        // follow.
        qunsetenv("CLAUDE_CLI");
    }

    void signIn_data() {
        QTest::addColumn<QString>("authorizePage"); // empty: the loopback server's own
        QTest::addColumn<QString>("expected");      // empty: success
        QTest::newRow("loopback page") << QString() << QString();
        // Refused before anything opens: the browser never gets such an address.
        const QString refused = QStringLiteral("This server doesn't publish sign-in details");
        // The loopback page is plain http as well, and is accepted. What gets this one refused is
        // plain http together with a host that is not this machine.
        QTest::newRow("plain http page elsewhere") << QStringLiteral("http://sign-in.example.com/authorize") << refused;
        QTest::newRow("script page") << QStringLiteral("javascript:alert(1)") << refused;
    }
    void signIn() {
        QFETCH(QString, authorizePage);
        QFETCH(QString, expected);
        TestEnv env;
        AuthServer auth;
        // Set before the sign-in starts, because the server puts it in the metadata it hands out
        // during the sign-in.
        auth.authorizePage = authorizePage;
        OAuthBrowser browser;
        const MCPOAuth::OpenAction open = browser.action();
        int activated = 0;
        QList<QUrl> opened;
        SourcesAndServers servers(
            env.root(), env.keychain(), std::make_shared<EventLog>(env.root()),
            [&](const QUrl &url) {
                // Recorded before the page is opened, so an address counts as opened whatever the
                // browser then does with it.
                opened.append(url);
                open(url);
                return true;
            },
            [&] { ++activated; });
        // Shared, because signIn writes the new authentication into this very object, and the test
        // reads it there afterwards.
        auto server = std::make_shared<MCPServer>(urlServer(auth.mcpURL()));
        // Starts with credentials borrowed from elsewhere, so both outcomes show: success replaces
        // them with OAuth, a refusal leaves them as they were.
        server->auth = MCPServer::Auth::external(QStringLiteral("/tmp/x.json"), QStringLiteral("a::b"));
        const std::optional<QString> result = doduvadiv::waitFor(servers.signIn(server));
        if (expected.isEmpty()) {
            // An empty optional is success; a text is the reason for failure.
            QCOMPARE(result, std::optional<QString>());
            QCOMPARE(server->auth, MCPServer::Auth::oauth());
            // "at-1" is what the loopback token endpoint gives out, so finding it under the
            // server's id shows that the exchange ran to its end and was stored.
            QCOMPARE(MCPSecrets::oauth(env.keychain(), server->id)->accessToken, QStringLiteral("at-1"));
            // The application is brought forward once per successful sign-in, and not at all when
            // the page is refused.
            QCOMPARE(activated, 1);
            QCOMPARE(opened.size(), 1);
            return;
        }
        QVERIFY2(result == std::optional<QString>(expected), qPrintable(result.value_or("-")));
        // The refusal has to come before the browser callback: no page opened, no credentials
        // replaced and no token stored.
        QVERIFY(opened.isEmpty());
        QCOMPARE(server->auth.kind, MCPServer::Auth::Kind::External);
        QVERIFY(!MCPSecrets::oauthText(env.keychain(), server->id));
        QCOMPARE(activated, 0);
    }

    // The owner goes away while the browser is out: the sign-in is not a success.
    void signInOutlivedByItsOwnerFails() {
        TestEnv env;
        AuthServer auth;
        OAuthBrowser browser;
        const MCPOAuth::OpenAction open = browser.action();
        int activated = 0;
        // Turns null when the object is deleted, which the test later uses to confirm that the
        // owner really went away during the sign-in.
        QPointer<SourcesAndServers> servers;
        servers = new SourcesAndServers(
            env.root(), env.keychain(), std::make_shared<EventLog>(env.root()),
            [&](const QUrl &url) {
                // The owner is destroyed from inside its own callback, at the moment the page is
                // to open. The browser still goes on to the page, so the redirect is made with
                // nobody left to own the result.
                delete servers.data();
                open(url);
                return true;
            },
            [&] { ++activated; });
        auto server = std::make_shared<MCPServer>(urlServer(auth.mcpURL()));
        // The returned task outlives the object it was called on and must still finish, or this
        // wait would not end with a result.
        const std::optional<QString> result = doduvadiv::waitFor(servers->signIn(server));
        QVERIFY(!servers);
        QCOMPARE(result, std::optional<QString>(SourcesAndServers::signInInterrupted));
        // Nothing may be half done: the server keeps no authentication, no token is stored, and
        // the application is not brought forward.
        QCOMPARE(server->auth.kind, MCPServer::Auth::Kind::None);
        QVERIFY(!MCPSecrets::oauthText(env.keychain(), server->id));
        QCOMPARE(activated, 0);
    }

    // What the custom form's address becomes: a URL server, or a command line
    // split into an argument vector, never handed to a shell.
    void customServerAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // "url", "stdio" or "" (refused)
        QTest::addColumn<QString>("target"); // url or command
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("empty") << "" << "" << "" << "" << QStringList() << "";
        // A name does not make up for a blank address: spaces and tabs alone are refused just as
        // an empty text is.
        QTest::newRow("blanks") << " \t " << "x" << "" << "" << QStringList() << "";
        // The blanks around the address go before it is stored, and with no name given the host
        // becomes the name, without its port.
        QTest::newRow("url trimmed") << "  http://127.0.0.1:1/mcp  " << "" << "url" << "http://127.0.0.1:1/mcp"
                                     << QStringList() << "127.0.0.1";
        // The address is trimmed but a given name is not: " Mine " keeps both its spaces.
        QTest::newRow("name given, untrimmed") << "http://127.0.0.1:1/mcp" << " Mine " << "url"
                                               << "http://127.0.0.1:1/mcp" << QStringList() << " Mine ";
        // The bare word still counts as a URL. It has no host to be named after, so the name falls
        // back to the address itself.
        QTest::newRow("http without host") << "http" << "" << "url" << "http" << QStringList() << "http";
        // Case-sensitive: a command line, named after the host it happens to parse to.
        QTest::newRow("upper-case scheme") << "HTTP://x" << "" << "stdio" << "HTTP://x" << QStringList() << "x";
        // Runs of spaces count as one break, so the double spaces give no empty arguments: the
        // command and then {"-y", "pkg"}.
        QTest::newRow("three words") << "/nonexistent/tool  -y  pkg" << "" << "stdio" << "/nonexistent/tool"
                                     << QStringList{"-y", "pkg"} << "/nonexistent/tool";
        // The semicolon has no meaning here and stays part of the first word. The rest become
        // plain arguments of a program that does not exist.
        QTest::newRow("shell text") << "/nonexistent/x; touch /tmp/owned" << "" << "stdio" << "/nonexistent/x;"
                                    << QStringList{"touch", "/tmp/owned"} << "/nonexistent/x;";
        // One word of 10240 characters: it must come through uncut, both as the command and as the
        // name.
        const QString longText = QString(10 * 1024, u'a');
        QTest::newRow("10 KB") << longText << "" << "stdio" << longText << QStringList() << longText;
    }
    void customServerAddress() {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(QStringList, args);
        QFETCH(QString, shownName);
        TestEnv env;
        SourcesAndServers servers(env.root(), env.keychain(), std::make_shared<EventLog>(env.root()), noBrowser, [] {});
        const std::optional<QString> result = doduvadiv::waitFor(servers.addCustomServer(name, address, QString()));
        // A refused address adds nothing to the list, so the form can be corrected without leaving
        // an entry behind.
        if (kind.isEmpty()) {
            QCOMPARE(result, std::optional<QString>(SourcesAndServers::enterAddress));
            QVERIFY(servers.mcpServers().isEmpty());
            return;
        }
        // Nothing answers: listed all the same, with the reason, for another try or removal.
        QVERIFY(result);
        // Needs the check above to have passed, since the result is dereferenced further down
        // without another look.
        QCOMPARE(servers.mcpServers().size(), 1);
        const MCPServer &server = servers.mcpServers()[0];
        QCOMPARE(server.name, shownName);
        QCOMPARE(server.origins, QStringList{QStringLiteral("Custom")});
        QVERIFY(!server.catalogID);
        QVERIFY(server.enabled);
        QCOMPARE(server.status, MCPServer::Status::Failed);
        // The caller gets the same text the listed server shows; the fixed sentence stands in when
        // the check left no detail.
        QCOMPARE(*result, server.statusDetail.value_or(QStringLiteral("Couldn't connect (failed)")));
        if (kind == QLatin1String("url")) {
            QCOMPARE(server.transport.kind, MCPServer::Transport::Kind::URL);
            QCOMPARE(server.transport.url, target);
        } else {
            QCOMPARE(server.transport.kind, MCPServer::Transport::Kind::Stdio);
            QCOMPARE(server.transport.command, target);
            QCOMPARE(server.transport.args, args);
        }
        // Had a shell been given the "shell text" case, the semicolon would have ended the first
        // command and touch would have made this file.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/owned")));
    }

    // A switched-off URL server still gets a status; a switched-off command
    // is never started. Turning such a command on checks it at once.
    void switchedOffServersAndTheirChecks() {
        TestEnv env;
        const QString marker = env.tempDir() + QStringLiteral("/started");
        SourcesAndServers servers(env.root(), env.keychain(), std::make_shared<EventLog>(env.root()), noBrowser, [] {});
        MCPServer url = urlServer(QStringLiteral("http://127.0.0.1:1/mcp"));
        url.enabled = false;
        MCPServer command = urlServer(QString());
        command.id = JSON::newUUID();
        command.name = QStringLiteral("Local");
        // The single quotes are for the shell that is named here as the command; the arguments
        // themselves are passed on as a list.
        command.transport = MCPServer::Transport::ofStdio(QStringLiteral("/bin/sh"), {"-c", "touch '" + marker + "'"});
        command.enabled = false;
        command.origins = {QStringLiteral("Cursor")};
        servers.setMCPServers({url, command});
        // Created after the list is set, so it counts the signals of the check alone.
        QSignalSpy rows(&servers, &SourcesAndServers::mcpServerChanged);
        doduvadiv::waitFor(servers.checkServers(servers.mcpServers()));
        QCOMPARE(servers.mcpServers()[0].status, MCPServer::Status::Failed);
        QVERIFY(!servers.mcpServers()[0].enabled);
        QCOMPARE(servers.mcpServers()[1].status, MCPServer::Status::Unknown);
        // The URL server goes from Unknown to Failed and is reported once, by id. The command's
        // status stays as it was, so no signal comes for it.
        QCOMPARE(rows.size(), 1); // one row changed, alone
        QCOMPARE(rows[0][0].toString(), url.id);
        QVERIFY(!QFileInfo::exists(marker));

        // The call returns with the switch already set, while the check it started is still
        // running; hence the waiting below for the marker and the status.
        servers.setServer(command.id, true);
        QVERIFY(servers.mcpServers()[1].enabled);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 10000);
        // The shell makes the file and exits without speaking the protocol, so the check ends as
        // Failed even though the command did run.
        QTRY_COMPARE_WITH_TIMEOUT(servers.mcpServers()[1].status, MCPServer::Status::Failed, 10000);
        // Switching an unknown id does nothing.
        servers.setServer(JSON::newUUID(), false);
        QCOMPARE(servers.mcpServers().size(), 2);
    }

    // A server removed while its check runs: its result is dropped, the rest apply.
    void removedDuringACheck() {
        TestEnv env;
        SourcesAndServers servers(env.root(), env.keychain(), std::make_shared<EventLog>(env.root()), noBrowser, [] {});
        const MCPServer a = urlServer(QStringLiteral("http://127.0.0.1:1/a"));
        MCPServer b = urlServer(QStringLiteral("http://127.0.0.1:1/b"));
        b.name = QStringLiteral("Other");
        // Given a tool from the start, so the end of the test can tell whether a failed check
        // wipes the list.
        b.tools = {QStringLiteral("kept")};
        servers.setMCPServers({a, b});
        auto checking = servers.checkServers(servers.mcpServers());
        // The removal falls between the start of the check and the wait for it, so the result for
        // this server comes back to a list that no longer holds it.
        servers.removeServer(a.id);
        doduvadiv::waitFor(std::move(checking));
        QCOMPARE(servers.mcpServers().size(), 1);
        // With the first server gone the second has moved to index 0. A result applied by position
        // instead of by id would go astray here.
        QCOMPARE(servers.mcpServers()[0].status, MCPServer::Status::Failed);
        // A failed check keeps the tools it listed before.
        QCOMPARE(servers.mcpServers()[0].tools, QStringList{QStringLiteral("kept")});
        // The file must match as well: a late result must not bring the removed server back on
        // disk.
        QCOMPARE((MCPServerStore{env.path(QStringLiteral("mcp-servers.json")), env.keychain()}.load()), servers.mcpServers());
    }

    // The coding assistant's connector behind a catalog service.
    void claudeConnectorForAnEntry() {
        TestEnv env;
        qputenv("CLAUDE_CLI", test::fakeProgram(QStringLiteral("claude")).toUtf8());
        SourcesAndServers servers(env.root(), env.keychain(), std::make_shared<EventLog>(env.root()), noBrowser, [] {});
        // Each source is connected, so the cases differ just in name, switch and tools.
        auto source = [](QString name, bool enabled, QStringList tools) {
            MCPSource s;
            s.name = std::move(name);
            s.status = MCPSource::Status::Connected;
            s.enabled = enabled;
            s.tools = std::move(tools);
            return s;
        };
        // The last two sources each miss one condition: Linear is switched off, Asana has no
        // tools. Both names would match otherwise, so a null result is owed to that condition.
        servers.setSources({source("claude.ai Google Drive", true, {"search"}), source("Notion Workspace", true, {"q"}),
                            source("claude.ai Linear", false, {"s"}), source("claude.ai Asana", true, {})});
        auto entry = [](QString id, QString name) {
            CatalogEntry e;
            e.id = std::move(id);
            e.name = std::move(name);
            return e;
        };
        // "Drive" is not how "Google Drive" begins, so it is the entry's id that finds this one.
        QCOMPARE(servers.claudeConnector(entry("gdrive", "Drive"), true)->name, QStringLiteral("claude.ai Google Drive"));
        // By the shown name's beginning when the brand key does not match.
        QCOMPARE(servers.claudeConnector(entry("x", "notion"), true)->name, QStringLiteral("Notion Workspace"));
        QVERIFY(!servers.claudeConnector(entry("linear", "Linear"), true)); // off
        QVERIFY(!servers.claudeConnector(entry("asana", "Asana"), true));   // no tools
        QVERIFY(!servers.claudeConnector(entry("gdrive", "Drive"), false)); // connectors not used
        // The same lookup succeeded at the top of the test. Only the program's path has changed,
        // so the sources alone are not enough.
        qputenv("CLAUDE_CLI", "/nonexistent/claude");
        QVERIFY(!servers.claudeConnector(entry("gdrive", "Drive"), true));
        qunsetenv("CLAUDE_CLI");
    }

    void onlyURLServersSignIn() {
        TestEnv env;
        int opened = 0;
        // Counts each call and returns true, so a sign-in that did reach the browser would go on
        // and leave its trace in the counter.
        SourcesAndServers servers(env.root(), env.keychain(), std::make_shared<EventLog>(env.root()),
                                  [&](const QUrl &) { return bool(++opened); }, [] {});
        auto server = std::make_shared<MCPServer>(urlServer(QString()));
        server->transport = MCPServer::Transport::ofStdio(QStringLiteral("/bin/true"), {});
        // A server run as a command has no address to sign in to. It is turned away with its own
        // message before a page opens or anything is stored.
        QCOMPARE(doduvadiv::waitFor(servers.signIn(server)), std::optional<QString>(SourcesAndServers::onlyURLServers));
        QCOMPARE(opened, 0);
        QCOMPARE(server->auth.kind, MCPServer::Auth::Kind::None);
        QVERIFY(!MCPSecrets::oauthText(env.keychain(), server->id));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included at the end.
DODUVADIV_TEST_GUILESS_MAIN(TestSourcesAndServers)
#include "tst_sourcesandservers.moc"
