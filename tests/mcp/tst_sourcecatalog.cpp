// The coding assistant's sources: list parsing, the read-only word rule,
// names and prefixes, sources.json, and refresh against the fake "claude"
// (a real child process answering "mcp list" and the tool-name prompt).
#include "support/TestMain.h"
#include "base/Async.h"
#include "base/EventLog.h"
#include "mcp/SourceCatalog.h"
#include "net/LLMError.h"
#include "support/TestEnv.h"
#include "support/ToolSandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;

namespace {

// Sets environment variables for one test and restores them.
class Env {
public:
    // A null value marks a variable that did not exist before. It is removed again, since setting
    // it to an empty text would not be the same to a child process.
    ~Env() {
        for (const auto &[name, value] : m_saved)
            value.isNull() ? qunsetenv(name.constData()) : qputenv(name.constData(), value);
    }
    void set(const char *name, const QByteArray &value) {
        // The old value has to be read before qputenv replaces it.
        m_saved.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        qputenv(name, value);
    }

private:
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

// Short form for expected and stored sources. By default a source is switched off and has no
// tools.
MCPSource source(const QString &name, MCPSource::Status status, bool enabled = false, QStringList tools = {}) {
    return {name, status, enabled, std::move(tools)};
}

// A catalog that runs the fake program and keeps its file in the test's own directory. The model
// name is made up and only has to turn up again in the recorded arguments.
SourceCatalog catalog(const test::TestEnv &env) {
    return {test::fakeProgram(QStringLiteral("claude")), QStringLiteral("fast-model"), env.path(QStringLiteral("sources.json")),
            env.runner()};
}

// Reads the arguments of each run of the fake program, one JSON array per line. The newline at the
// end leaves an empty last piece, which is skipped. A missing file gives an empty list, so a run
// that never happened shows as a wrong count.
QList<QJsonArray> calls(const QString &file) {
    QFile f(file);
    QList<QJsonArray> out;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out.append(QJsonDocument::fromJson(line).array());
    return out;
}

using Status = MCPSource::Status;

} // namespace

class TestSourceCatalog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Feeds in one line for each kind of status and several awkward ones: a heading, a Windows
    // line end, a line without a name and one without a separator.
    void parseList() {
        const QString text = QStringLiteral(
            "Checking MCP server health...\n\n"
            "claude.ai Slack: https://mcp.slack.com/mcp (HTTP) - \u2714 Connected\r\n"
            "github: npx -y @modelcontextprotocol/server-github - \u2717 Failed to connect\n"
            "linear: https://mcp.linear.app/mcp (HTTP) - \u26a0 Needs authentication\n"
            "odd - name: cmd - a - Connected but failing\n"
            "plugin:tools:docs: node docs.js - not configured\n"
            "weird: x - something else\n"
            " : nameless - Connected\n"
            "no separator here\n");
        // A name ends at a colon followed by a blank, so "plugin:tools:docs" stays whole and "odd
        // - name" may contain a dash. "Connected but failing" has to count as failed although it
        // begins with "Connected". The heading, the nameless line and the one without a separator
        // yield no source.
        const QList<MCPSource> parsed = SourceCatalog::parseList(text);
        QCOMPARE(parsed, (QList<MCPSource>{source("claude.ai Slack", Status::Connected), source("github", Status::Failed),
                                           source("linear", Status::NeedsAuth), source("odd - name", Status::Failed),
                                           source("plugin:tools:docs", Status::NotConfigured), source("weird", Status::Unknown)}));
    }

    // A tool counts as read-only by the words in its name. Words must match in full, so "getting"
    // is not "get", and a changing word can outweigh a reading one, as in "getAndUpdate".
    void readOnlyRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("get_issue") << "mcp__github__get_issue" << true;
        QTest::newRow("create_issue") << "mcp__github__create_issue" << false;
        QTest::newRow("getAndUpdate") << "mcp__x__getAndUpdate" << false;
        QTest::newRow("summary") << "mcp__x__summary" << false;
        QTest::newRow("getting_started") << "mcp__x__getting_started" << false;
        // A name without a server prefix is judged as a whole.
        QTest::newRow("list_issues") << "list_issues" << true;
        QTest::newRow("createIssue") << "createIssue" << false;
        QTest::newRow("search_and_replace") << "mcp__x__search_and_replace" << true;
        QTest::newRow("digits separate words") << "mcp__x__get2items" << true;
        // The server here is called "delete", which must not count against its search tool.
        QTest::newRow("only the part after the last __ counts") << "mcp__delete__search" << true;
    }
    void readOnlyRule() {
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        // readOnly filters a list, so a single name comes back either unchanged or not at all.
        QCOMPARE(SourceCatalog::readOnly({name}), readOnly ? QStringList{name} : QStringList{});
    }

    void namesAndPrefixes() {
        // A capital ends the word before it; a lower-case letter after a capital joins it.
        QCOMPARE(SourceCatalog::splitCamelCase("listOpenPRs"), QStringList({"list", "open", "p", "rs"}));
        // Digits and underscores separate words and are dropped themselves: "get", then 2, then
        // "Items", then an underscore and "now".
        QCOMPARE(SourceCatalog::splitCamelCase("get2Items_now"), QStringList({"get", "items", "now"}));
        // Dots and blanks become underscores, while the hyphen and the digit stay. The next line
        // shows that accented letters are kept as well.
        QCOMPARE(MCPSource::toolPrefix("my.server name-1"), QStringLiteral("mcp__my_server_name-1__"));
        QCOMPARE(MCPSource::toolPrefix("café"), QStringLiteral("mcp__café__"));
        // Only a name with all three parts is rewritten. With two parts, as in the next check,
        // there is no source name to show, so the text stays as it is.
        QCOMPARE(source("plugin:acme:docs helper", Status::Connected).displayName(), QStringLiteral("Docs Helper (acme plugin)"));
        QCOMPARE(source("plugin:acme", Status::Connected).displayName(), QStringLiteral("plugin:acme"));
        QCOMPARE(source("claude.ai Google Drive", Status::Connected).displayName(), QStringLiteral("Google Drive"));
        // Tools of a plugin may be listed under the plugin's own name or under that of a claude.ai
        // connector, so both prefixes have to be looked for.
        QCOMPARE(source("plugin:acme:docs helper", Status::Connected).toolPrefixes(),
                 QStringList({"mcp__plugin_acme_docs_helper__", "mcp__claude_ai_Docs_Helper__"}));
        QCOMPARE(MCPSource::connectorPrefix.size(), 10);
        // The check ignores case and works with the connector prefix still in front.
        QVERIFY(SourceCatalog::isKnowledgeSource("claude.ai SLACK"));
        QVERIFY(!SourceCatalog::isKnowledgeSource("weather"));
    }

    void allowedToolsOfActiveSources() {
        const QList<MCPSource> sources{source("b", Status::Connected, true, {"mcp__b__list", "mcp__b__get"}),
                                       source("a", Status::Connected, true, {"mcp__a__search"}),
                                       source("off", Status::Connected, false, {"mcp__off__get"}),
                                       source("bad", Status::Failed, true, {"mcp__bad__get"})};
        // Tools are allowed only if their source is both switched on and connected, which rules
        // out "off" and "bad". The result is sorted across sources, so it does not depend on the
        // order of the sources or of their tools.
        QCOMPARE(SourceCatalog::allowedTools(sources), QStringList({"mcp__a__search", "mcp__b__get", "mcp__b__list"}));
    }

    void fileRoundTripsAndRejectsUnknownStatus() {
        test::TestEnv env;
        const SourceCatalog c = catalog(env);
        QVERIFY(c.load().isEmpty());
        const QList<MCPSource> list{source("slack", Status::NeedsAuth, true, {"mcp__slack__search"})};
        QVERIFY(c.save(list));
        QCOMPARE(c.load(), list);
        // Keys come back in alphabetical order, whatever order they were written in.
        QCOMPARE(QJsonDocument::fromJson(env.readFile("sources.json")).array().at(0).toObject().keys(),
                 QStringList({"enabled", "name", "status", "tools"}));
        // The element is complete except that its status is unknown. That alone must make the file
        // unreadable, since no status could be assumed for it.
        env.writeFile("sources.json", R"([{"name":"x","status":"sleeping","enabled":true,"tools":[]}])");
        QVERIFY(c.load().isEmpty());
        // The unreadable file is kept aside before it is replaced.
        QVERIFY(c.save(list));
        QCOMPARE(QDir(env.root()).entryList({"sources.json.unreadable-*"}).size(), 1);
    }

    // Follows a whole refresh: the list command is run, its sources are merged with the earlier
    // choices, the assistant is asked once for the tools of the active ones, and the result is
    // saved.
    void refreshKeepsChoicesAndFindsReadOnlyTools() {
        test::TestEnv env;
        Env e;
        const QString callsFile = env.tempDir() + QStringLiteral("/calls.jsonl");
        e.set("FAKE_CALLS", callsFile.toUtf8());
        e.set("FAKE_MCP_LIST", "claude.ai Slack: https://mcp.slack.com/mcp (HTTP) - \xe2\x9c\x94 Connected\n"
                               "weather: npx weather - \xe2\x9c\x94 Connected\n"
                               "notion: https://mcp.notion.com/mcp (HTTP) - \xe2\x9c\x94 Connected\n"
                               "linear: https://mcp.linear.app/mcp - Needs authentication\n");
        // The reply mixes prose, list marks and backquotes around the names, all of which must be
        // stripped. It also names a sending tool and one of a source that is switched off, and
        // neither may be taken over.
        e.set("FAKE_REPLY", "Here you go:\n- `mcp__claude_ai_Slack__slack_search`\n* mcp__claude_ai_Slack__slack_send_message\n"
                            "\xe2\x80\xa2 mcp__weather__get_forecast\nmcp__claude_ai_Slack__read_channel\n");
        const SourceCatalog c = catalog(env);
        // Notion was switched off by the user; gone is no longer listed.
        const QList<MCPSource> previous{source("notion", Status::Failed, false, {"mcp__notion__search"}),
                                        source("gone", Status::Connected, true, {"mcp__gone__get"})};
        // Slack is new, connected and a known knowledge source, so it starts switched on; weather
        // is new but unknown and starts off. Notion keeps the user's choice and its earlier tools
        // while its status changes from failed to connected. "gone" disappears with its tools.
        const QList<MCPSource> refreshed = doduvadiv::waitFor(c.refresh(previous));
        QCOMPARE(refreshed, (QList<MCPSource>{
                                source("claude.ai Slack", Status::Connected, true,
                                       {"mcp__claude_ai_Slack__slack_search", "mcp__claude_ai_Slack__read_channel"}),
                                source("weather", Status::Connected, false),
                                source("notion", Status::Connected, false, {"mcp__notion__search"}),
                                source("linear", Status::NeedsAuth, false)}));
        // refresh has already written the result, with no call to save here.
        QCOMPARE(c.load(), refreshed);
        const QList<QJsonArray> runs = calls(callsFile);
        // One run lists the sources and a second asks for tool names, however many sources are
        // active.
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0], QJsonArray({"mcp", "list"}));
        // Nine fixed arguments come before the prompt, which therefore sits at index 9. The "--"
        // ends the options, so the prompt cannot be read as one more disallowed tool.
        QCOMPARE(runs[1].toVariantList().mid(0, 9),
                 QJsonArray({"-p", "--model", "fast-model", "--no-session-persistence", "--disallowedTools", "Bash", "Write",
                             "Edit", "--"}).toVariantList());
        // Only Slack is both connected and switched on, so the prompt names its prefix alone.
        QCOMPARE(runs[1].at(9).toString(),
                 QStringLiteral("List the exact names of every tool you have whose name starts with any of: "
                                "mcp__claude_ai_Slack__.\nOne name per line, nothing else. Do not call any tool."));
    }

    void refreshWithoutActiveSourcesAsksNothingMore() {
        test::TestEnv env;
        Env e;
        const QString callsFile = env.tempDir() + QStringLiteral("/calls.jsonl");
        e.set("FAKE_CALLS", callsFile.toUtf8());
        e.set("FAKE_MCP_LIST", "weather: npx weather - Connected\nslack: x - Needs authentication\n");
        // Slack is a known knowledge source, but it still needs a sign-in and therefore is not
        // switched on. With weather off as well, no source is active.
        QCOMPARE(doduvadiv::waitFor(catalog(env).refresh({})),
                 (QList<MCPSource>{source("weather", Status::Connected), source("slack", Status::NeedsAuth)}));
        // Just the list command: without an active source there are no tool names to ask for.
        QCOMPARE(calls(callsFile).size(), 1);
    }

    void failingListCommandSavesNothing() {
        test::TestEnv env;
        Env e;
        e.set("FAKE_MCP_LIST", "not signed in\n");
        e.set("FAKE_MCP_EXIT", "1");
        const SourceCatalog c = catalog(env);
        // Stored first, so that the check at the end can tell an untouched file from one
        // overwritten with an empty list.
        QVERIFY(c.save({source("kept", Status::Connected, true)}));
        bool failed = false;
        try {
            doduvadiv::waitFor(c.refresh({}));
        } catch (const std::exception &) {
            // Any exception will do here; what matters is that refresh reports the failure and
            // does not return an empty list.
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(c.load(), QList<MCPSource>{source("kept", Status::Connected, true)});
    }

    // The app builds the catalog once, with the not-found place when the tool
    // was nowhere yet: each run looks for it again.
    void findsTheToolAtRunTime_data() {
        QTest::addColumn<QString>("place"); // where the tool is: "path", "login" or none
        QTest::newRow("on the PATH") << "path";
        QTest::newRow("on the login shell's PATH") << "login";
        QTest::newRow("nowhere") << "";
    }
    void findsTheToolAtRunTime() {
        QFETCH(QString, place);
        test::TestEnv env;
        test::ToolSandbox tools(env.tempDir());
        // A real installation outside the home directory could be found in place of the fake one
        // and would change each row's outcome, so the test is skipped then.
        if (const QString real = test::ToolSandbox::installedOutsideHome(ToolLocator::claude()); !real.isEmpty())
            QSKIP(qPrintable(QStringLiteral("a real tool is installed at ") + real));
        const QString callsFile = env.tempDir() + QStringLiteral("/calls.jsonl");
        tools.fake.set("FAKE_CALLS", callsFile.toUtf8())
            .set("FAKE_MCP_LIST", "docs: npx docs - Connected\n")
            .set("FAKE_REPLY", "mcp__docs__search\n");
        // An empty result from link means the fake tool could not be put in place. Stopping here
        // keeps that from looking like a failed search.
        if (!place.isEmpty())
            QVERIFY(!tools.link(QStringLiteral("claude"), place, QStringLiteral("claude")).isEmpty());
        // The catalog gets the not-found place as its program in every row, even where the tool is
        // linked, so a successful run proves that refresh searched again.
        const SourceCatalog c{ToolLocator::claude().fallback, QStringLiteral("fast-model"),
                              env.path(QStringLiteral("sources.json")), env.runner()};
        if (place.isEmpty()) {
            try {
                doduvadiv::waitFor(c.refresh({}));
                // Reached only if refresh returns normally. QFAIL records the failure and leaves
                // the function without throwing, so the handler below does not see it.
                QFAIL("the refresh found a tool");
            } catch (const LLMError &error) {
                QCOMPARE(error.kind(), LLMError::Kind::NotFound);
                QVERIFY2(error.description().endsWith(QStringLiteral("PATH or the login shell's PATH")),
                         qPrintable(error.description()));
            }
            return;
        }
        // Already switched on, because a new source of this name would not be known to start that
        // way. That makes it active and brings about the second run counted below.
        const QList<MCPSource> previous{source("docs", Status::Connected, true)};
        QCOMPARE(doduvadiv::waitFor(c.refresh(previous)),
                 (QList<MCPSource>{source("docs", Status::Connected, true, {"mcp__docs__search"})}));
        QCOMPARE(calls(callsFile).size(), 2);
    }

    // Asks for the tools of a single plugin source. The reply uses both prefixes that such a
    // source can have, and both are accepted, while the deleting tool is left out by the word
    // rule.
    void discoverToolsOfOneSource() {
        test::TestEnv env;
        Env e;
        e.set("FAKE_REPLY", "mcp__plugin_acme_docs__get_page\nmcp__claude_ai_Docs__search\nmcp__claude_ai_Docs__delete\n");
        QCOMPARE(doduvadiv::waitFor(catalog(env).discoverTools(source("plugin:acme:docs", Status::Connected, true))),
                 QStringList({"mcp__plugin_acme_docs__get_page", "mcp__claude_ai_Docs__search"}));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its generated .moc code has to be
// included after it for the test slots to be found.
DODUVADIV_TEST_GUILESS_MAIN(TestSourceCatalog)
#include "tst_sourcecatalog.moc"
