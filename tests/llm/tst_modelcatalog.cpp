/*
 * Pins how model ids are scored, filtered and sorted, and how a provider's list is reduced to one
 * fast and one smart model. The scores in rank_data() explain the orders expected further down,
 * where the higher score comes first. Those tests call static functions on literal id lists and
 * need no setup. listing() differs: it talks to a loopback server and points the OpenAI address at
 * it through a shared override, which has to be set before the call and cleared afterwards.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "llm/ModelCatalog.h"
#include "net/ServiceAddresses.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

class TestModelCatalog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before rank() and then calls rank() once per row. The rows fit a score of
    // ten times the major version plus the minor one, with additions and deductions on top.
    void rank_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("rank");
        QTest::newRow("latest alias") << "gemini-flash-latest" << 1000.0;
        QTest::newRow("colon latest") << "llama:latest" << 1000.0;
        QTest::newRow("gpt-5") << "gpt-5" << 50.0;
        QTest::newRow("dotted version") << "claude-4.5" << 45.0;
        QTest::newRow("dashed version") << "claude-sonnet-4-5" << 45.0;
        // The version gives 4 * 10 + 5 = 45, and the date suffix costs 0.5, so a dated id sorts
        // just below its undated twin.
        QTest::newRow("dated") << "claude-sonnet-4-5-20250929" << 44.5;
        // Version 3 gives 30, and the preview marker takes off 3.
        QTest::newRow("preview") << "gemini-3-pro-preview" << 27.0;
        QTest::newRow("no digits") << "chatty" << 0.0;
        QTest::newRow("exp inside a word") << "expert" << -3.0;
        // Neither 405 nor 2024 counts as a version, so the base stays 0 and just the 0.5 for the
        // date is taken off.
        QTest::newRow("large numbers ignored, date penalty kept") << "llama-405b-2024" << -0.5;
        QTest::newRow("second counts only after a whole first") << "gemini-2.5-7" << 25.0;
        // Matching ignores case, and the 1000 for "latest" is added to the version's 50.
        QTest::newRow("upper case") << "GPT-5-LATEST" << 1050.0;
        QTest::newRow("two dots piece dropped") << "v1.2.3-x" << 0.0;
    }
    void rank() {
        QFETCH(QString, id);
        QFETCH(double, rank);
        QCOMPARE(ModelCatalog::rank(id), rank);
    }

    void isChatModel_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("chat");
        QTest::newRow("chat") << "gpt-5" << true;
        QTest::newRow("embedding") << "text-embedding-3" << false;
        QTest::newRow("speech") << "gpt-4o-mini-TTS" << false;
        QTest::newRow("search") << "gpt-4o-search-preview" << false;
        // The match is on substrings, so "live" within "deliver" is enough to rule the id out.
        QTest::newRow("live inside deliver") << "deliver-1" << false;
        QTest::newRow("gemma") << "Gemma-3" << false;
        QTest::newRow("thinking-exp") << "gemini-2.0-flash-thinking-exp" << false;
    }
    void isChatModel() {
        QFETCH(QString, id);
        QFETCH(bool, chat);
        QCOMPARE(ModelCatalog::isChatModel(id), chat);
    }

    void chatModelsOrder() {
        // The embedding id is dropped. The rest score 1000, 20, 10 and 10, and the tie between a-1
        // and b-1 is settled alphabetically, not by input order.
        QCOMPARE(ModelCatalog::chatModels({"b-1", "a-1", "x-embed", "c-2", "z-latest"}),
                 (QStringList{"z-latest", "c-2", "a-1", "b-1"}));
    }

    void candidatesAndChoice() {
        // The fast pick is the better haiku, 50 against 45. For smart, sonnet and opus compete
        // together, and the alias's 1000 beats the 50 of claude-opus-5.
        const QStringList anthropic{"claude-haiku-4-5", "claude-sonnet-4-5", "claude-haiku-5", "claude-sonnet-latest", "claude-opus-5"};
        const auto a = ModelCatalog::choose(AIProvider::Anthropic, anthropic);
        QCOMPARE(a.fast, QStringLiteral("claude-haiku-5"));
        QCOMPARE(a.smart, QStringLiteral("claude-sonnet-latest"));

        // The nano model and o3 land in neither list. The smart list keeps its ranking, 50 before
        // 41.
        const auto o = ModelCatalog::candidates(AIProvider::OpenAI, {"gpt-5-nano", "gpt-5-mini", "gpt-5", "o3", "gpt-4.1"});
        QCOMPARE(o.fast, QStringList{"gpt-5-mini"});
        QCOMPARE(o.smart, (QStringList{"gpt-5", "gpt-4.1"}));

        const auto g = ModelCatalog::candidates(AIProvider::Gemini,
                                                {"gemini-2.5-flash-lite", "gemini-2.5-flash", "gemini-2.5-pro", "gemini-pro-vision"});
        QCOMPARE(g.fast, QStringList{"gemini-2.5-flash"});
        QCOMPARE(g.smart, QStringList{"gemini-2.5-pro"});

        // By score qwen-latest would win with 1000 against 30, yet llama-3 is expected for both
        // roles, so rank does not decide for compatible servers.
        const auto c = ModelCatalog::choose(AIProvider::OpenAICompatible, {"llama-3", "x-embed", "qwen-latest"});
        QCOMPARE(c.fast, QStringLiteral("llama-3"));
        QCOMPARE(c.smart, QStringLiteral("llama-3"));

        QCOMPARE(ModelCatalog::choose(AIProvider::OpenAI, {}), AIProvider(AIProvider::OpenAI).defaultModels());
        QCOMPARE(ModelCatalog::choose(AIProvider::ClaudeCode, {"x"}), AIProvider(AIProvider::ClaudeCode).defaultModels());
        // A vendor list where nothing passes: per list, the default.
        const auto fallback = ModelCatalog::choose(AIProvider::Anthropic, {"claude-haiku-9"});
        QCOMPARE(fallback.fast, QStringLiteral("claude-haiku-9"));
        QCOMPARE(fallback.smart, AIProvider(AIProvider::Anthropic).defaultModels().smart);
        // candidates() leaves a list empty when nothing matches; filling in the default is the
        // work of choose().
        QVERIFY(ModelCatalog::candidates(AIProvider::Anthropic, {"claude-opus-5"}).fast.isEmpty());
    }

    void presets() {
        const QList<CompatiblePreset> &all = CompatiblePreset::all();
        QCOMPARE(all.size(), 9);
        QCOMPARE(all.first().name, QStringLiteral("OpenRouter"));
        // Order matters in this table: the first six entries are hosted services that need a key,
        // and the last three need none.
        for (int i = 0; i < 6; ++i) {
            QVERIFY(all[i].baseURL.startsWith("https://"));
            QVERIFY(all[i].needsKey && all[i].keyURL);
        }
        QCOMPARE(all[6].baseURL, QStringLiteral("http://localhost:11434/v1"));
        QVERIFY(!all[6].needsKey && !all[7].needsKey && !all[8].needsKey);
        QVERIFY(all[8].baseURL.isEmpty());
        CompatiblePreset copy = all[0];
        QCOMPARE(copy, all[0]);
        // Both equality and the hash have to take keyURL into account, so clearing it must change
        // both.
        copy.keyURL.reset();
        QVERIFY(!(copy == all[0]));
        QVERIFY(qHash(copy) != qHash(all[0]));
    }

    void listing() {
        TestEnv env;
        LoopbackServer server;
        ServiceAddresses::setOverride(ServiceAddresses::Service::OpenAI, server.url("/v1").toString());
        // Replies are handed out in the order queued, so these two must match the order of the
        // list() calls below.
        server.enqueue(ScriptedResponse::json(R"({"data":[{"id":"b"},{"id":"a"}]})"));
        server.enqueue(ScriptedResponse::json(R"({"data":[{"id":"local"}]})"));
        QCOMPARE(doduvadiv::waitFor(ModelCatalog::list(AIProvider::OpenAI, "k", "ignored")), (QStringList{"a", "b"}));
        QCOMPARE(doduvadiv::waitFor(ModelCatalog::list(AIProvider::OpenAICompatible, "", server.url("/compat//").toString())),
                 QStringList{"local"});
        // Of two trailing slashes only one is removed.
        QCOMPARE(server.requests()[1].path, QByteArray("/compat//models"));
        // This provider yields an empty list without any request, which is why the count below
        // stays at 2.
        QCOMPARE(doduvadiv::waitFor(ModelCatalog::list(AIProvider::ClaudeCode, "k", "")), QStringList());
        QCOMPARE(server.requests().size(), 2);
        ServiceAddresses::setOverride(ServiceAddresses::Service::OpenAI, {});
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included after the class, or linking fails for
// lack of the meta-object.
DODUVADIV_TEST_GUILESS_MAIN(TestModelCatalog)
#include "tst_modelcatalog.moc"
