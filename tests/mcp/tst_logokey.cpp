// Brand keys of server and source names, and the brand table they lead into.
#include "support/TestMain.h"
#include "mcp/BrandLogos.h"
#include "mcp/MCPServer.h"

#include <QTest>

using namespace doduvadiv;

// LogoKey turns a name or a server into a brand key, and BrandLogos::all() holds the entry for
// each key. The tests check each side and also that they fit together.
class TestLogoKey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void table() {
        const auto &all = BrandLogos::all();
        // The counts are exact: adding a brand means changing this number, and also the 51 below
        // if the brand has a glyph.
        QCOMPARE(all.size(), 71);
        int glyphs = 0;
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            QCOMPARE(it.key(), it.key().toLower());
            // A glyph comes with a colour of six upper-case hex digits, and an entry without a
            // glyph has no colour either.
            if (it->glyph) {
                ++glyphs;
                QVERIFY(it->hex && QRegularExpression(QStringLiteral("^[0-9A-F]{6}$")).match(*it->hex).hasMatch());
            } else {
                QVERIFY(!it->hex);
            }
        }
        QCOMPARE(glyphs, 51);
        QCOMPARE(all.value(QStringLiteral("huggingface")).hex, std::optional<QString>(QStringLiteral("FFD21E")));
        QVERIFY(!all.value(QStringLiteral("slack")).glyph);
    }

    void name_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key"); // empty: none
        // The connector prefix must not decide the key, although claude alone is a brand.
        QTest::newRow("connector prefix") << "claude.ai Google Drive" << "gdrive";
        QTest::newRow("claude code") << "Claude Code" << "claude";
        QTest::newRow("claude") << "claude" << "claude";
        QTest::newRow("plugin") << "plugin:engineering:linear" << "linear";
        QTest::newRow("data plugin") << "plugin:data:bigquery" << "bigquery";
        QTest::newRow("word rule") << "Slack MCP Server" << "slack";
        QTest::newRow("grok") << "Grok" << "xai";
        QTest::newRow("lm studio") << "LM Studio" << "lmstudio";
        QTest::newRow("aws in parentheses") << "Amazon Web Services (AWS)" << "aws";
        // The letters are found inside a word too: "Laws" contains aws.
        QTest::newRow("aws inside a word") << "Laws of physics" << "aws";
        // Both words are passed over, so no key is left, while "claude" and "Claude Code" do give
        // one.
        QTest::newRow("ignored words only") << "Claude AI" << "";
        QTest::newRow("host") << "mcp.notion.com" << "notion";
        QTest::newRow("hyphen splits") << "my-github-tools" << "github";
        QTest::newRow("cloudflare") << "Cloudflare Docs" << "cloudflare-docs";
        QTest::newRow("nothing") << "Weather" << "";
        QTest::newRow("empty") << "" << "";
    }
    void name() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        const std::optional<QString> got = LogoKey::name(name);
        QCOMPARE(got.value_or(QString()), key);
        // Each key found must have an entry in the table, so renaming a key on one side only fails
        // here.
        if (got)
            QVERIFY(BrandLogos::all().contains(*got));
    }

    void server() {
        MCPServer s;
        s.name = QStringLiteral("Company wiki");
        s.catalogID = QStringLiteral("notion");
        s.transport = MCPServer::Transport::ofURL(QStringLiteral("https://mcp.linear.app/mcp"));
        // The catalog id comes first: it wins over a host that would give linear.
        QCOMPARE(LogoKey::server(s), std::optional<QString>(QStringLiteral("notion")));
        s.catalogID = QStringLiteral("not-a-brand");
        QCOMPARE(LogoKey::server(s), std::optional<QString>(QStringLiteral("linear"))); // by the host
        s.transport = MCPServer::Transport::ofURL(QStringLiteral("::not a url"));
        // The id is no brand, the address has no host and "Company wiki" names no brand, so
        // nothing is found.
        QCOMPARE(LogoKey::server(s), std::nullopt);
        s.transport = MCPServer::Transport::ofStdio(QStringLiteral("npx"), {QStringLiteral("github")});
        // The arguments of a command are not searched: github counts only once it stands in the
        // name, as below.
        QCOMPARE(LogoKey::server(s), std::nullopt);
        s.name = QStringLiteral("github tools");
        QCOMPARE(LogoKey::server(s), std::optional<QString>(QStringLiteral("github")));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestLogoKey)
#include "tst_logokey.moc"
