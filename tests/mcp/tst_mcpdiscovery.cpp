// Discovery of MCP servers in other applications' files (a temporary HOME
// and XDG_CONFIG_HOME holding real-shaped configurations), the secrets read
// from them, merging, collapsing and the catalog.
#include "support/TestMain.h"
#include "base/JSON.h"
#include "base/MCPConfigPaths.h"
#include "mcp/CatalogEntry.h"
#include "mcp/MCPDiscovery.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace doduvadiv;

using StringMap = QMap<QString, QString>;


namespace {

// JSON text written with ' for a double quote and ~~ for "//", which keeps the
// test source readable for moc.
QByteArray j(const char *text) { return QByteArray(text).replace('\'', '"').replace("~~", "//"); }

// HOME and XDG_CONFIG_HOME in a temporary folder for one test.
class FakeHome {
public:
    // The old values are saved in the initialiser list, before the body overwrites them. An
    // instance must exist before anything reads these variables, so the tests create it first.
    FakeHome() : m_oldHome(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", m_dir.path().toUtf8());
        // The configuration folder is xdg inside the temporary home, so files of applications that
        // follow XDG_CONFIG_HOME go below it and the others directly below the home.
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/xdg")).toUtf8());
    }
    // The body runs before the members are destroyed, so the environment points back to the old
    // folders by the time m_dir deletes the temporary one.
    ~FakeHome() {
        qputenv("HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    // Creates the parent folders first, because opening a file for writing does not create them.
    // An existing file is replaced.
    QString write(const QString &path, const QByteArray &bytes) const {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
        return path;
    }
    // The argument is joined after a slash, so it is given without a leading one: ".claude.json"
    // or "xdg".
    QString home(const QString &relative) const { return m_dir.path() + u'/' + relative; }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig;
};

// The file name is fixed, so a second call with the same folder replaces the first content. The
// folder is deleted with the QTemporaryDir, so the caller keeps that object alive while it uses
// the path.
QString tempFile(const QTemporaryDir &dir, const QByteArray &bytes) {
    const QString path = dir.filePath(QStringLiteral("config.json"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

// Builds a server as if the user had added it: a fresh id and the single origin "Custom". Auth,
// status, tools and the enabled flag keep their defaults, and tests set those they depend on.
MCPServer configured(const QString &name, MCPServer::Transport transport, std::optional<QString> catalogID = std::nullopt) {
    MCPServer s;
    s.id = JSON::newUUID();
    s.name = name;
    s.transport = std::move(transport);
    s.origins = {QStringLiteral("Custom")};
    s.catalogID = std::move(catalogID);
    return s;
}

// Both name and application must match, since two applications may use the same server name. The
// pointer refers into the list, so it is valid while the list lives unchanged; nullptr means no
// match.
const DiscoveredServer *named(const QList<DiscoveredServer> &list, const QString &name, const QString &app) {
    for (const DiscoveredServer &d : list)
        if (d.name == name && d.app == app)
            return &d;
    return nullptr;
}

} // namespace

// Runs the discovery steps one at a time (comment stripping, secrets, parsing a single entry) and
// then together in scan, followed by merge, collapse and the catalog lookups. Qt Test calls each
// private slot as a test, and a slot ending in _data supplies the rows for the slot of the same
// name. The tests share no members; those that call scan replace the environment through a
// FakeHome of their own, so they don't depend on order or on the real home folder.
class TestMCPDiscovery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stripComments_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        // Written with ' for a double quote, <* *> for a block comment and ~~ for a line comment.
        const auto j = [](const char *text) {
            // This local version hides the one at the top of the file and adds the block comment
            // marks, so the test source never contains a real comment start inside a literal.
            return QByteArray(text).replace('\'', '"').replace("<*", "/*").replace("*>", "*/").replace("~~", "//");
        };
        // Without any comment mark the input is returned as it is, so a trailing comma survives
        // and strict JSON parsing will reject the text later.
        QTest::newRow("nothing to strip keeps a trailing comma") << j("{'a': [1,],}") << j("{'a': [1,],}");
        // The "//" of the URL is enough to start the clean-up, though the string itself is
        // untouched. Just the comma goes from "2 , ]", which leaves both spaces: "2  ]".
        QTest::newRow("a URL in a string is no comment but turns stripping on")
            << j("{'u': 'https:~~x/y', 'l': [1, 2 , ] }") << j("{'u': 'https:~~x/y', 'l': [1, 2  ] }");
        // The comma after 1 stays, because once the comment is gone the next character that is not
        // white space is a quote, not a closing bracket.
        QTest::newRow("line comment keeps its line break") << j("{'a': 1, ~~ one\n'b': 2}") << j("{'a': 1, \n'b': 2}");
        // The quotes inside the comment must not be taken for the start of a string, or the end of
        // the comment would be overlooked.
        QTest::newRow("block comment") << j("{<* x 'y' *>'a': 1}") << j("{'a': 1}");
        // The space before the comment is outside it and therefore stays in the output.
        QTest::newRow("unterminated block comment removes the rest") << j("{'a': 1} <* never closed") << j("{'a': 1} ");
        // \x5c is a backslash, so the quote after q is escaped and the string goes on to the quote
        // after "no". The first // is content and the second starts a comment.
        QTest::newRow("escaped quote stays inside the string") << j("{'a': 'q\x5c' ~~ no'} ~~ yes") << j("{'a': 'q\x5c' ~~ no'} ");
        // Intended: the comma rule also reaches inside strings.
        QTest::newRow("trailing comma inside a string is removed too") << j("{'a': 'x, }'} ~~") << j("{'a': 'x }'} ");
        // A slash starts a comment only with a second character after it; here there is none, so
        // looking ahead must stop at the end of the input.
        QTest::newRow("slash at the very end is kept") << j("~~ c\n/") << j("\n/");
        // Here even the comment stays: text that can't be decoded is handed back byte for byte
        // instead of being partly changed.
        QTest::newRow("not UTF-8 comes back unchanged") << j("{'a': '\xff'} ~~ c") << j("{'a': '\xff'} ~~ c");
    }
    void stripComments() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        QCOMPARE(MCPDiscovery::stripComments(input), output);
    }

    // A key is the path of a section, "::" and the server name. Dots in the path step into nested
    // objects, so "mcp.servers::wiki" leads to mcp, then servers, then wiki.
    void secretsOfAReference_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("key");
        QTest::addColumn<StringMap>("headers");
        QTest::addColumn<StringMap>("env");
        // The comment and the trailing comma make this invalid as strict JSON, so the rows using
        // it also show that secrets strips comments before parsing. X-N is a number and is left
        // out of the expected headers.
        const QByteArray editor = j("{ ~~ editor settings\n"
                                    "  'mcp': {'servers': {'wiki': {'url': 'https:~~w', 'headers': {'Authorization': 'Bearer z', 'X-N': 1}}}},\n"
                                    "}");
        QTest::newRow("two levels down") << editor << "mcp.servers::wiki"
                                         << QMap<QString, QString>{{"Authorization", "Bearer z"}} << QMap<QString, QString>{};
        // PORT is a number, not a string, so it is dropped while TOKEN is kept.
        QTest::newRow("top level, env with a number")
            << QByteArray(R"({"mcpServers": {"gh": {"command": "x", "env": {"TOKEN": "t", "PORT": 8080}}}})") << "mcpServers::gh"
            << QMap<QString, QString>{} << QMap<QString, QString>{{"TOKEN", "t"}};
        // The path "projects" is a special case: the servers sit in the mcpServers object of each
        // project. "/a" has none and is passed over, and s is found in "/b".
        QTest::newRow("project list") << QByteArray(R"({"projects": {"/a": {"x": 1}, "/b": {"mcpServers": {"s": {"env": {"K": "v"}}}}}})")
                                      << "projects::s" << QMap<QString, QString>{} << QMap<QString, QString>{{"K", "v"}};
        // The separator occurs twice and the configuration has no such server, so the result is
        // empty and not the header of wiki.
        QTest::newRow("name holding ::") << editor << "mcp.servers::wi::ki" << QMap<QString, QString>{} << QMap<QString, QString>{};
        QTest::newRow("missing entry") << editor << "mcp.servers::none" << QMap<QString, QString>{} << QMap<QString, QString>{};
        // An array in place of the section gives empty secrets, just as a server that isn't there
        // does.
        QTest::newRow("section that is not an object") << QByteArray(R"({"mcpServers": []})") << "mcpServers::a"
                                                        << QMap<QString, QString>{} << QMap<QString, QString>{};
        QTest::newRow("not JSON") << QByteArray("{{{") << "mcpServers::a" << QMap<QString, QString>{} << QMap<QString, QString>{};
    }
    void secretsOfAReference() {
        QFETCH(QByteArray, config);
        QFETCH(QString, key);
        QFETCH(StringMap, headers);
        QFETCH(StringMap, env);
        QTemporaryDir dir;
        const MCPDiscovery::Secrets s = MCPDiscovery::secrets(tempFile(dir, config), key);
        QCOMPARE(s.headers, headers);
        QCOMPARE(s.env, env);
        // This path is never written, so every row also checks that a file that can't be read
        // gives empty secrets.
        QCOMPARE(MCPDiscovery::secrets(dir.filePath("missing.json"), key), MCPDiscovery::Secrets());
    }

    void parseEntries_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("fingerprint"); // "" when the entry is not recognised
        QTest::addColumn<QString>("catalogID");
        QTest::addColumn<bool>("secrets");
        // The name "a" says nothing about the service, so the catalog id has to come from the URL.
        QTest::newRow("url wins over command") << "a" << QByteArray(j("{'url': 'https:~~mcp.linear.app/mcp', 'command': 'x'}"))
                                               << "url:https://mcp.linear.app/mcp" << "linear" << false;
        // A url key of the wrong type still keeps serverUrl from being tried, and the command is
        // used. The fingerprint joins command and arguments with spaces, and the catalog id comes
        // from the name.
        QTest::newRow("url that is not a string: command; serverUrl not consulted")
            << "github-mcp-server" << QByteArray(j("{'url': 5, 'serverUrl': 'https:~~s', 'command': 'npx', 'args': ['-y', 'p']}"))
            << "cmd:npx -y p" << "github" << false;
        // The ws scheme is refused as an address, so the entry falls back to its command.
        QTest::newRow("url not starting with http") << "b" << QByteArray(j("{'url': 'ws:~~x', 'command': 'run'}")) << "cmd:run" << ""
                                                    << false;
        QTest::newRow("httpUrl") << "c" << QByteArray(j("{'httpUrl': 'http:~~localhost:9/mcp'}")) << "url:http://localhost:9/mcp"
                                 << "" << false;
        // One argument that is not a string discards the whole list: the result is "cmd:srv", not
        // "cmd:srv a".
        QTest::newRow("args holding a number") << "d" << QByteArray(R"({"command": "srv", "args": ["a", 1]})") << "cmd:srv" << ""
                                               << false;
        // One non-empty map among headers and env is enough for a secrets reference; the next row
        // shows that two empty ones give none.
        QTest::newRow("empty headers, env given") << "e" << QByteArray(R"({"command": "srv", "headers": {}, "env": {"K": "v"}})")
                                                  << "cmd:srv" << "" << true;
        QTest::newRow("both empty") << "f" << QByteArray(R"({"command": "srv", "headers": {}, "env": {}})") << "cmd:srv" << ""
                                    << false;
        // The name "notion" is itself a catalog id, so the empty id here results from the object
        // form of the command.
        QTest::newRow("command object (Zed) has no catalog id") << "notion" << QByteArray(R"({"command": {"path": "/bin/notion", "args": ["--stdio"]}})")
                                                                << "cmd:/bin/notion --stdio" << "" << false;
        // A type alone gives neither an address nor a command, so parse returns no server.
        QTest::newRow("neither") << "g" << QByteArray(R"({"type": "stdio"})") << "" << "" << false;
    }
    void parseEntries() {
        QFETCH(QString, name);
        QFETCH(QByteArray, entry);
        QFETCH(QString, fingerprint);
        QFETCH(QString, catalogID);
        QFETCH(bool, secrets);
        const auto d = MCPDiscovery::parse(name, QJsonDocument::fromJson(entry).object(), "Cursor", "/f.json", "mcpServers");
        QCOMPARE(d.has_value(), !fingerprint.isEmpty());
        // Rows that expect no server end here, because the checks below dereference d.
        if (!d)
            return;
        QCOMPARE(MCPServer::fingerprint(d->transport), fingerprint);
        // Rows write "" for no catalog id; value_or turns the absent value into an empty string,
        // which compares equal.
        QCOMPARE(d->catalogID.value_or(QString()), catalogID);
        QCOMPARE(d->secretsRef.has_value(), secrets);
        // The key has the same section::name form that secrets takes, so a reference made here can
        // be resolved there.
        if (secrets)
            QCOMPARE(d->secretsRef->key, "mcpServers::" + name);
        QCOMPARE(d->app, QStringLiteral("Cursor"));
    }

    void scanReadsEveryApplication() {
        FakeHome home;
        const QString xdg = home.home("xdg");
        home.write(xdg + "/Claude/claude_desktop_config.json",
                   R"({"mcpServers": {"fs": {"command": "npx", "args": ["-y", "@modelcontextprotocol/server-filesystem", "/tmp"]}}})");
        // Servers are read from the top level and from each project. The project entry is reported
        // although it says disabled, and the project "/x" with the value 3 is skipped.
        home.write(home.home(".claude.json"),
                   j("{'mcpServers': {'linear': {'type': 'http', 'url': 'https:~~mcp.linear.app/mcp'}},\n"
                     " 'projects': {'/work/app': {'mcpServers': {'local': {'command': 'node', 'args': ['s.js'], 'disabled': true}}}, '/x': 3}}"));
        // In this file a disabled entry is left out, unlike the project entry above, and "junk" is
        // skipped because it is not an object. Neither keeps gh from being found.
        home.write(home.home(".cursor/mcp.json"),
                   j("{'mcpServers': {\n"
                     "  'off': {'command': 'x', 'disabled': true},\n"
                     "  'gh': {'url': 'https:~~api.githubcopilot.com/mcp/', 'headers': {'Authorization': 'Bearer ghp'}},\n"
                     "  'junk': 5\n"
                     "}}"));
        // The comment turns stripping on, which also removes both trailing commas; without that
        // the file would not parse.
        home.write(home.home(".gemini/settings.json"), j("{ ~~ comments are allowed here\n 'mcpServers': {'ctx': {'httpUrl': 'https:~~mcp.context7.com/mcp'},},}"));
        // Both section names in one file are read, so s1 and s2 are expected. The settings file
        // below adds s3 from a nested section.
        home.write(xdg + "/Code/User/mcp.json", R"({"servers": {"s1": {"command": "a"}}, "mcpServers": {"s2": {"command": "b"}}})");
        home.write(xdg + "/Code/User/settings.json", j("{'mcp': {'servers': {'s3': {'url': 'https:~~three'}}}}"));
        home.write(home.home(".codeium/windsurf/mcp_config.json"), j("{'mcpServers': {'w': {'serverUrl': 'https:~~w'}}}"));
        home.write(xdg + "/zed/settings.json", R"({"context_servers": {"z": {"command": {"path": "/z", "args": []}}}})");
        // The file holds an empty object, so the server is recognised by its file name without the
        // suffix. A folder such as sentry counts too, while a name the catalog doesn't know is
        // ignored.
        home.write(home.home(".gemini/antigravity/mcp/notion.json"), "{}");
        home.write(home.home(".gemini/antigravity/mcp/unknown-thing"), "{}");
        QDir().mkpath(home.home(".gemini/antigravity/mcp/sentry"));

        const QList<DiscoveredServer> found = MCPDiscovery::scan();
        QStringList seen;
        for (const DiscoveredServer &d : found)
            seen.append(d.app + ":" + d.name);
        // Sorting makes the comparison independent of the order in which scan visits the
        // applications.
        seen.sort();
        // QCOMPARE leaves the test on a mismatch, so past this line the lookups with named, which
        // are dereferenced without a check, find their servers.
        QCOMPARE(seen, QStringList({"Antigravity:Notion", "Antigravity:Sentry", "Claude Code:linear", "Claude Code:local",
                                    "Claude Desktop:fs", "Cursor:gh", "Gemini CLI:ctx", "VS Code:s1", "VS Code:s2", "VS Code:s3",
                                    "Windsurf:w", "Zed:z"}));
        const DiscoveredServer *gh = named(found, "gh", "Cursor");
        // The server carries the file path and key, not the token itself; the value is read from
        // the file when secrets is called.
        QCOMPARE(gh->secretsRef, (DiscoveredServer::SecretsRef{home.home(".cursor/mcp.json"), "mcpServers::gh"}));
        QCOMPARE(gh->catalogID, std::optional<QString>("github"));
        QCOMPARE(named(found, "local", "Claude Code")->transport, MCPServer::Transport::ofStdio("node", {"s.js"}));
        QCOMPARE(named(found, "s3", "VS Code")->transport, MCPServer::Transport::ofURL("https://three"));
        // The file had no address, so this one is taken from the catalog.
        QCOMPARE(named(found, "Notion", "Antigravity")->transport, MCPServer::Transport::ofURL("https://mcp.notion.com/mcp"));
        QCOMPARE(named(found, "ctx", "Gemini CLI")->catalogID, std::optional<QString>("context7"));
        QCOMPARE(MCPConfigPaths::claudeDesktop(), xdg + "/Claude/claude_desktop_config.json");
    }

    // Each of the first three files fails at a different stage, and none of them may stop the scan
    // from reaching the good one.
    void scanSkipsBrokenFiles() {
        FakeHome home;
        home.write(home.home(".cursor/mcp.json"), "{\"mcpServers\": {\"a\": {\"command\": \"x\"},}}"); // no comment: comma stays
        // The braces are valid, but the two bytes before them are not UTF-8. The length is given
        // explicitly and covers all four bytes.
        home.write(home.home(".gemini/settings.json"), QByteArray("\xff\xfe{}", 4));
        // This is valid JSON with an array at the top, so there is no object in which to look for
        // sections.
        home.write(home.home(".claude.json"), "[1, 2]");
        home.write(home.home(".codeium/windsurf/mcp_config.json"), R"({"mcpServers": {"ok": {"command": "fine"}}})");
        const QList<DiscoveredServer> found = MCPDiscovery::scan();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].name, QStringLiteral("ok"));
    }

    void mergeFoldsIntoMatchingServers() {
        MCPServer tokenServer = configured("Wiki", MCPServer::Transport::ofURL("https://Wiki.example/mcp/"));
        tokenServer.auth = MCPServer::Auth::token();
        const MCPServer notion = configured("Notion", MCPServer::Transport::ofURL("https://notion.internal/mcp"));
        const QList<DiscoveredServer> discovered{
            {"wiki", MCPServer::Transport::ofURL("https://wiki.example/mcp"), "Cursor", DiscoveredServer::SecretsRef{"/c", "mcpServers::wiki"}, std::nullopt},
            {"notion", MCPServer::Transport::ofURL("https://mcp.notion.com/mcp"), "Claude Code", std::nullopt, QStringLiteral("notion")},
            {"gh-a", MCPServer::Transport::ofStdio("npx", {"gh-a"}), "Cursor", DiscoveredServer::SecretsRef{"/c", "mcpServers::gh-a"}, QStringLiteral("github")},
            {"gh-b", MCPServer::Transport::ofStdio("npx", {"gh-b"}), "Zed", std::nullopt, QStringLiteral("github")},
        };
        const QList<MCPServer> merged = MCPDiscovery::merge(discovered, {tokenServer, notion});
        // Configured servers come first in their old order, then the new ones. Two configured plus
        // four discovered make four: wiki joins the first, and gh-a and gh-b become one.
        QCOMPARE(merged.size(), 4);
        // Same URL (case and trailing "/" aside): the application joins the origins, the token stays.
        QCOMPARE(merged[0].origins, QStringList({"Custom", "Cursor"}));
        QCOMPARE(merged[0].auth, MCPServer::Auth::token());
        // A configured Notion without catalog id and the catalog's Notion stay two servers.
        QCOMPARE(merged[1], notion);
        // The discovered name was "notion"; a server with a catalog id takes the display name of
        // its catalog entry.
        QCOMPARE(merged[2].name, QStringLiteral("Notion"));
        QVERIFY(merged[2].enabled);
        // Two commands with one catalog id become one server, switched off, secrets by reference.
        QCOMPARE(merged[3].name, QStringLiteral("GitHub"));
        QCOMPARE(merged[3].origins, QStringList({"Cursor", "Zed"}));
        // gh-a was found first and has a reference, gh-b has none, so the merged server keeps the
        // command and the secrets of gh-a.
        QCOMPARE(merged[3].auth, MCPServer::Auth::external("/c", "mcpServers::gh-a"));
        QCOMPARE(merged[3].transport, MCPServer::Transport::ofStdio("npx", {"gh-a"}));
        QVERIFY(!merged[3].enabled);
        QCOMPARE(merged[3].status, MCPServer::Status::Unknown);
        QVERIFY(JSON::isUUID(merged[3].id));
    }

    // The counterpart to the token server above: this one has no auth set, so it takes over the
    // reference of the discovered server with the same URL.
    void mergeGivesExternalSecretsOnlyToServersWithout() {
        const MCPServer plain = configured("wiki", MCPServer::Transport::ofURL("https://wiki"));
        const QList<MCPServer> merged = MCPDiscovery::merge(
            {{"wiki", MCPServer::Transport::ofURL("https://wiki"), "Cursor", DiscoveredServer::SecretsRef{"/c", "mcpServers::wiki"}, std::nullopt}},
            {plain});
        QCOMPARE(merged[0].auth, MCPServer::Auth::external("/c", "mcpServers::wiki"));
    }

    // The URLs all differ, so it is the name, with case and punctuation ignored, that makes two
    // servers duplicates: "Notion" and "notion!" are the same.
    void collapseKeepsTheBetterChecked() {
        MCPServer a = configured("Notion", MCPServer::Transport::ofURL("https://a"));
        a.origins = {"Custom", "Zed"};
        MCPServer b = configured("notion!", MCPServer::Transport::ofURL("https://b"));
        b.origins = {"Cursor", "Zed"};
        // The connected status and the two tools make b the better checked one, so it must win
        // although a comes earlier.
        b.status = MCPServer::Status::Connected;
        b.tools = {"x", "y"};
        const MCPServer other = configured("Other", MCPServer::Transport::ofURL("https://o"));
        QList<MCPServer> out = MCPDiscovery::collapse({a, other, b});
        QCOMPARE(out.size(), 2);
        // b replaces a at the earlier position, so "Other" still comes second.
        QCOMPARE(out[0].id, b.id);
        // The origins of the winner come first, then those the loser adds: Cursor and Zed from b,
        // then Custom from a. Zed is not repeated.
        QCOMPARE(out[0].origins, QStringList({"Cursor", "Zed", "Custom"}));
        QCOMPARE(out[1], other);
        // Equal scores: the earlier one stays.
        out = MCPDiscovery::collapse({a, configured("NOTION", MCPServer::Transport::ofURL("https://c"))});
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].id, a.id);
        QVERIFY(MCPDiscovery::collapse({}).isEmpty());
    }

    void catalogHas47Entries() {
        const QList<CatalogEntry> &all = CatalogEntry::all();
        QCOMPARE(all.size(), 47);
        QSet<QString> ids;
        for (const CatalogEntry &e : all) {
            ids.insert(e.id);
            // For these entries the catalog holds no address, so both the address and the setup
            // page must be empty, and the https check below would fail on them.
            if (e.auth.kind == CatalogEntry::Auth::Kind::OwnURL) {
                QVERIFY(e.url.isEmpty() && !e.appSetupURL);
                continue;
            }
            QVERIFY2(e.url.startsWith("https://"), qPrintable(e.id));
            // A token entry needs a page where the user can create the token. The remaining kinds
            // must have neither such a page nor scopes.
            if (e.auth.kind == CatalogEntry::Auth::Kind::Token)
                QVERIFY2(e.appSetupURL && e.appSetupURL->startsWith("https://"), qPrintable(e.id));
            else
                QVERIFY(!e.appSetupURL && e.scopes.isEmpty());
        }
        // The set drops duplicates, so a size equal to the list proves that no id is used twice.
        QCOMPARE(ids.size(), 47);
        QCOMPARE(all.first().id, QStringLiteral("notion"));
        QCOMPARE(all.last().id, QStringLiteral("cloudflare-docs"));
    }

    void catalogMatchesURLs_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("id");
        // The address is taken from the catalog itself, so these rows stay valid if the entry's
        // URL changes.
        const CatalogEntry linear = *std::find_if(CatalogEntry::all().begin(), CatalogEntry::all().end(),
                                                  [](const CatalogEntry &e) { return e.id == "linear"; });
        QTest::newRow("upper case with trailing /") << linear.url.toUpper() + "/" << "linear";
        const QUrl endpoint(linear.url);
        // If the full address doesn't match, the same host is enough; path and query are ignored.
        QTest::newRow("same host, other path") << "https://" + endpoint.host() + "/other?x=1" << "linear";
        QTest::newRow("not a URL") << "not a url" << "";
        // This parses as a URL but has no host, and an empty host must not match an entry that has
        // no address.
        QTest::newRow("no host") << "mailto:x@y" << "";
    }
    void catalogMatchesURLs() {
        QFETCH(QString, url);
        QFETCH(QString, id);
        const auto match = CatalogEntry::match(url);
        QCOMPARE(match ? match->id : QString(), id);
    }

    void catalogMatchesNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::newRow("github-mcp-server") << "github-mcp-server" << "github";
        // The id is found as a part of a longer name, with the scope and the words around it
        // ignored.
        QTest::newRow("scoped package") << "notionhq/notion-mcp-server" << "notion";
        QTest::newRow("name with a space") << "Google Calendar" << "";
        QTest::newRow("by id") << "gcal" << "gcal";
        // Earlier refers to the order of the catalog, not to the position in the name: slack is
        // written first, but notion is the first catalog entry.
        QTest::newRow("two services: the earlier wins") << "slack-notion-bridge" << "notion";
        // The space prevents a match, although the same name in one word is found in the next row.
        QTest::newRow("Hugging Face") << "Hugging Face" << "";
        QTest::newRow("huggingface") << "huggingface" << "huggingface";
    }
    void catalogMatchesNames() {
        QFETCH(QString, name);
        QFETCH(QString, id);
        const auto match = CatalogEntry::matchName(name);
        QCOMPARE(match ? match->id : QString(), id);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the generated moc code has to be
// included after it; without that the program would not link.
DODUVADIV_TEST_GUILESS_MAIN(TestMCPDiscovery)
#include "tst_mcpdiscovery.moc"
