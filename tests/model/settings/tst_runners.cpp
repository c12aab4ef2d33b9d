/*
 * Checks which language-model runner the settings yield for a purpose, and how it is tuned and
 * wrapped. A test changes settings through a Rig, asks its Runners for a runner, then casts
 * through the wrappers to compare the concrete runner's public fields. Those runners are built and
 * inspected without being run; the logging test alone runs one, with scripted replies. Runners
 * works on pointers to the Rig's settings, so a change made after construction counts at the next
 * call. A wrapper that is not where a test expects it makes the cast give null, which fails the
 * check that follows.
 */
#include "support/TestMain.h"
#include "model/AppModel.h"
#include "model/settings/Runners.h"

#include "base/Settings.h"
#include "llm/AnthropicChat.h"
#include "llm/ClaudeCLI.h"
#include "llm/CursorCLI.h"
#include "llm/GeminiChat.h"
#include "llm/LanguageRunner.h"
#include "llm/OpenAIChat.h"
#include "llm/ToolLoopRunner.h"
#include "records/Keychain.h"
#include "support/FakeRunner.h"
#include "support/TestEnv.h"
#include "team/AccountClient.h"
#include "telemetry/LoggedRunner.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_runners {
// Telemetry as the tests see it: every diagnostics record.
class RecordingTelemetry : public TelemetrySink {
public:
    // One call to log(). The level is dropped, so tests compare the text and attributes alone.
    struct Record {
        QString message;
        QVariantMap attributes;
    };
    // Kept in call order, which lets the logging test match record 0 to the first request and
    // record 1 to the second.
    QList<Record> logs;
    QList<QPair<QString, QVariantMap>> events;
    void event(const QString &name, const QVariantMap &properties) override { events.append({name, properties}); }
    void error(const QString &, const std::optional<ErrorKind> &) override {}
    void permission(const QString &, bool) override {}
    void log(Level, const QString &message, const QVariantMap &attributes) override {
        logs.append({message, attributes});
    }
};

// The pieces Runners reads, on private settings and keyring: one MCP server,
// one connected source with one tool.
struct Rig {
    // Must stay first: members are built in declaration order, and those below take their root
    // folder, keychain and process runner from it. It is also destroyed last.
    test::TestEnv env;
    std::shared_ptr<RecordingTelemetry> telemetry = std::make_shared<RecordingTelemetry>();
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>(env.root());
    AppSettings settings;
    ProviderSettings providers{env.keychain(), log, telemetry};
    // The opener answers false and the second callback does nothing, so nothing here can bring up
    // a browser.
    SourcesAndServers servers{env.root(), env.keychain(), log, [](const QUrl &) { return false; }, [] {}};
    // The app in German: replies follow it while the setting says so.
    Runners runners = with();

    // Runs after the runners member has been built. That works because Runners was given the
    // address of servers, not a copy of its lists.
    Rig() {
        // With the language setting off, runner() hands back the logging wrapper outermost, which
        // is what unwrapped() looks for.
        settings.setAIFollowsAppLanguage(false);
        servers.setMCPServers({MCPServer{}});
        MCPSource linear;
        linear.name = QStringLiteral("linear");
        // Connected, enabled and with a tool: this makes the source count for the allowed tools
        // and the connector bridge. A test that needs it out of reach changes one of these.
        linear.status = MCPSource::Status::Connected;
        linear.enabled = true;
        linear.tools = {QStringLiteral("mcp__linear__search")};
        servers.setSources({linear});
    }

    // Runners over these pieces.
    Runners with() {
        // The first three fields are raw addresses of this Rig's members, so the Rig must outlive
        // the result and must not be copied or moved. The language code "de" comes back as
        // "German" in the language test.
        return Runners({.providers = &providers,
                        .settings = &settings,
                        .servers = &servers,
                        .telemetry = telemetry,
                        .appLanguage = QStringLiteral("de"),
                        .processes = env.runner()});
    }

    // "none" clears the provider instead of being looked up as a raw value. It is also the label
    // the runners report when no provider is set.
    void choose(const QString &raw) {
        providers.setProvider(raw == QLatin1String("none") ? std::nullopt : AIProvider::fromRawValue(raw));
    }
};

// The runner under the logging wrapper.
LLMRunnerPtr unwrapped(const LLMRunnerPtr &runner, QString *purpose = nullptr, QString *provider = nullptr) {
    // Gives null when the outermost runner is not the logging wrapper, for example when a
    // LanguageRunner sits around it. The two out-parameters are then left untouched. Casting that
    // null further stays null, so a caller's single QVERIFY covers both steps.
    auto logged = std::dynamic_pointer_cast<const LoggedRunner>(runner);
    if (!logged)
        return nullptr;
    if (purpose)
        *purpose = logged->purpose;
    if (provider)
        *provider = logged->provider;
    return logged->base;
}

// Each test builds its own Rig, so settings do not leak between tests. Environment variables
// belong to the whole process and have to be put back by hand.
class TestRunners : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // provider × purpose: the back end, its model and its tuning.
    void runnerPerProviderAndPurpose_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("purpose");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("model");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<QString>("tuning"); // effort, thinking level or feature
        QTest::addColumn<bool>("web");
        // Purposes travel through the table as int, a type QTest can store in a column without
        // registration, and are cast back in the test.
        const int hints = int(Purpose::Hints), summary = int(Purpose::Summary), chat = int(Purpose::Chat),
                  research = int(Purpose::Research), quick = int(Purpose::Quick);
        // Summary gets 180 seconds where the other rows get 120. An empty tuning cell means that
        // no effort is set.
        QTest::newRow("anthropic summary") << "apiKey" << summary << "anthropic" << "smart-a" << 180.0 << "" << true;
        QTest::newRow("anthropic chat") << "apiKey" << chat << "anthropic" << "smart-a" << 120.0 << "low" << true;
        // Hints take the fast tier, so the expected model changes from "smart-a" to "fast-a" while
        // the provider stays the same.
        QTest::newRow("anthropic hints") << "apiKey" << hints << "anthropic" << "fast-a" << 120.0 << "" << true;
        QTest::newRow("openai summary") << "openai" << summary << "openai" << "smart-a" << 120.0 << "" << true;
        // Quick is on the fast tier with thinking level "minimal"; the research row below is on
        // the smart tier and leaves the level unset.
        QTest::newRow("gemini quick") << "gemini" << quick << "gemini" << "fast-a" << 120.0 << "minimal" << true;
        QTest::newRow("gemini research") << "gemini" << research << "gemini" << "smart-a" << 120.0 << "" << true;
        // The test turns web search on for all rows, yet a compatible server must come out without
        // it.
        QTest::newRow("compatible has no web") << "openaiCompatible" << chat << "compatible" << "smart-a" << 120.0
                                               << "" << false;
        // The hosted rows expect fixed model names although "fast-a" and "smart-a" are stored, so
        // stored models must not reach this provider. The tuning cell holds the feature name here:
        // "live" for hints, "recap" for summary.
        QTest::newRow("hosted hints") << "hosted" << hints << "hosted" << "gemini-flash-latest" << 120.0 << "live"
                                      << true;
        QTest::newRow("hosted summary") << "hosted" << summary << "hosted" << "gemini-pro-latest" << 120.0 << "recap"
                                        << true;
    }
    void runnerPerProviderAndPurpose() {
        QFETCH(QString, provider);
        QFETCH(int, purpose);
        QFETCH(QString, backend);
        QFETCH(QString, model);
        QFETCH(double, timeout);
        QFETCH(QString, tuning);
        QFETCH(bool, web);
        Rig rig;
        rig.choose(provider);
        // Distinct names for the two tiers make the model field show which tier the purpose
        // picked.
        rig.providers.setFastModel(QStringLiteral("fast-a"));
        rig.providers.setSmartModel(QStringLiteral("smart-a"));
        // Set for all rows, but expected back only from the compatible back end; the openai row
        // must keep its own base address.
        rig.providers.setCompatibleBaseURL(QStringLiteral("http://127.0.0.1:9/v1"));
        rig.settings.setSearchTheWeb(true);

        QString label, providerLabel;
        // Two casts in one: unwrapped() removes the logging wrapper and fills both labels, then
        // its result must be a tool loop.
        auto loop = std::dynamic_pointer_cast<const ToolLoopRunner>(
            unwrapped(rig.runners.runner(Purpose(purpose)), &label, &providerLabel));
        QVERIFY(loop);
        QCOMPARE(label, purposeLabel(Purpose(purpose)));
        QCOMPARE(providerLabel, provider);
        // A tool loop gets the same model for both modes, whatever the tier. The command-line
        // runner below differs here: its two modes use different models.
        QCOMPARE(loop->fastModel, model);
        QCOMPARE(loop->workspaceModel, model);
        QCOMPARE(loop->timeout, timeout);
        // Full limits for a foreground runner. The hosted background runner is held to 4 steps
        // instead of 8.
        QCOMPARE(loop->maxSteps, 8);
        QCOMPARE(loop->toolTimeout, 25.0);
        QCOMPARE(loop->maxTools, 16);
        // The one server the Rig constructor put in the list.
        QCOMPARE(loop->servers.size(), 1);
        QCOMPARE(loop->web.has_value(), web);
        if (backend == QLatin1String("anthropic")) {
            auto chat = std::dynamic_pointer_cast<const AnthropicChat>(loop->backend);
            QVERIFY(chat);
            // value_or turns a missing effort into an empty string, which equals the empty tuning
            // cell. For the chat row the effort is "low".
            QCOMPARE(chat->effort().value_or(QString()), tuning);
        } else if (backend == QLatin1String("openai") || backend == QLatin1String("compatible")) {
            auto chat = std::dynamic_pointer_cast<const OpenAIChat>(loop->backend);
            QVERIFY(chat);
            // Both back ends use the same chat class, so the base address is what tells them
            // apart.
            QCOMPARE(chat->baseURL(), backend == QLatin1String("openai") ? OpenAIChat::openAIBase()
                                                                         : QStringLiteral("http://127.0.0.1:9/v1"));
        } else {
            auto chat = std::dynamic_pointer_cast<const GeminiChat>(loop->backend);
            QVERIFY(chat);
            // Hosted and own-key Gemini share a class as well. The hosted one goes to the account
            // service's address and names a feature; the own-key one goes to Gemini's address,
            // carries a thinking level and must have no feature.
            if (backend == QLatin1String("hosted")) {
                QCOMPARE(chat->baseURL(), AccountClient::geminiBase());
                QCOMPARE(chat->feature().value_or(QString()), tuning);
            } else {
                QCOMPARE(chat->baseURL(), GeminiChat::base());
                QCOMPARE(chat->thinkingLevel().value_or(QString()), tuning);
                QVERIFY(!chat->feature());
            }
        }
    }

    void smartTierFallsBackToTheFastModel() {
        Rig rig;
        rig.choose(QStringLiteral("openaiCompatible")); // no default models
        rig.providers.setFastModel(QStringLiteral("local-small"));
        // The three purposes that use the smart tier. With no smart model stored and no default to
        // use, they must end up on "local-small" rather than on an empty name.
        for (Purpose p : {Purpose::Research, Purpose::Summary, Purpose::Chat}) {
            auto loop = std::dynamic_pointer_cast<const ToolLoopRunner>(unwrapped(rig.runners.runner(p)));
            QVERIFY(loop);
            QCOMPARE(loop->fastModel, QStringLiteral("local-small"));
        }
    }

    void commandLineProviders() {
        Rig rig;
        // No provider: the coding-assistant tool, labelled "none"; stored models do not apply.
        rig.providers.setFastModel(QStringLiteral("ignored"));
        QString providerLabel;
        auto claude = std::dynamic_pointer_cast<const ClaudeCLI>(
            unwrapped(rig.runners.runner(Purpose::Summary), nullptr, &providerLabel));
        QVERIFY(claude);
        QCOMPARE(providerLabel, QStringLiteral("none"));
        // For a summary the fast mode has the stronger setup, sonnet with 180 seconds, and the
        // workspace mode has haiku. Research further down is the reverse: haiku for fast, sonnet
        // for workspace.
        QCOMPARE(claude->fastModel, QStringLiteral("sonnet"));
        QCOMPARE(claude->fastTimeout, 180.0);
        QCOMPARE(claude->workspaceModel, QStringLiteral("haiku"));
        // Web search is still off, so the connected source's tool is the whole list.
        QCOMPARE(claude->allowedTools, QStringList{"mcp__linear__search"});

        rig.choose(QStringLiteral("claudeCode"));
        // Adds "WebSearch" behind the source's tool. The lists are compared in order, so the
        // position counts too.
        rig.settings.setSearchTheWeb(true);
        claude = std::dynamic_pointer_cast<const ClaudeCLI>(unwrapped(rig.runners.runner(Purpose::Research)));
        QVERIFY(claude);
        QCOMPARE(claude->fastModel, QStringLiteral("haiku"));
        QCOMPARE(claude->workspaceModel, QStringLiteral("sonnet"));
        QCOMPARE(claude->workspaceTimeout, 240.0);
        QCOMPARE(claude->allowedTools, (QStringList{"mcp__linear__search", "WebSearch"}));

        rig.choose(QStringLiteral("cursor"));
        // Unlike the runner above, this one takes the stored smart model for a summary.
        rig.providers.setSmartModel(QStringLiteral("cursor-smart"));
        auto cursor = std::dynamic_pointer_cast<const CursorCLI>(unwrapped(rig.runners.runner(Purpose::Summary)));
        QVERIFY(cursor);
        QCOMPARE(cursor->model, QStringLiteral("cursor-smart"));
        QVERIFY(!cursor->apiKey); // none stored
        QCOMPARE(cursor->fastTimeout, 90.0);
        QCOMPARE(cursor->workspaceTimeout, 240.0);
    }

    void hostedBackgroundRunnerIsShortAndUnlogged() {
        Rig rig;
        rig.choose(QStringLiteral("hosted"));
        // Cast without unwrapped(): the hosted background runner must come back as the bare tool
        // loop, with no logging around it.
        auto loop = std::dynamic_pointer_cast<const ToolLoopRunner>(rig.runners.backgroundRunner());
        QVERIFY(loop);
        QCOMPARE(loop->maxSteps, 4);
        QCOMPARE(loop->fastModel, AccountClient::fastModel);
        auto chat = std::dynamic_pointer_cast<const GeminiChat>(loop->backend);
        QCOMPARE(chat->feature().value_or(QString()), QStringLiteral("background"));
        QCOMPARE(chat->thinkingLevel().value_or(QString()), QStringLiteral("low"));

        // Following the app language adds a LanguageRunner directly around the tool loop, still
        // without logging in between.
        rig.settings.setAIFollowsAppLanguage(true);
        auto language = std::dynamic_pointer_cast<const LanguageRunner>(rig.runners.backgroundRunner());
        QVERIFY(language);
        QVERIFY(std::dynamic_pointer_cast<const ToolLoopRunner>(language->base));

        // Any other provider: the research runner, logged.
        rig.settings.setAIFollowsAppLanguage(false);
        // The language setting had to go off first, because unwrapped() does not look inside a
        // LanguageRunner.
        rig.choose(QStringLiteral("openai"));
        QString label;
        QVERIFY(unwrapped(rig.runners.backgroundRunner(), &label));
        QCOMPARE(label, QStringLiteral("research"));
    }

    void languageWrapsTheLoggedRunner() {
        Rig rig;
        rig.settings.setAIFollowsAppLanguage(true);
        // Fixes the nesting: language outside, logging inside. Code that looks for the logging
        // wrapper has to go through base first.
        auto language = std::dynamic_pointer_cast<const LanguageRunner>(rig.runners.runner(Purpose::Chat));
        QVERIFY(language);
        QCOMPARE(language->language, QStringLiteral("German"));
        QVERIFY(std::dynamic_pointer_cast<const LoggedRunner>(language->base));
    }

    void connectorBridgeNeedsAHostedProviderTheToolAndConnectors() {
        Rig rig;
        qputenv("CLAUDE_CLI", test::fakeProgram(QStringLiteral("claude")).toUtf8());
        const Runners runners = rig.with();
        rig.choose(QStringLiteral("claudeCode"));
        // The tool and the connector are both there, but with this provider no bridge may be
        // offered.
        QVERIFY(!runners.connectorBridge());
        rig.choose(QStringLiteral("apiKey"));
        auto bridge = runners.connectorBridge();
        QVERIFY(bridge);
        QCOMPARE(bridge->names, QStringList{"linear"});
        // The bridge gets a shorter limit than the 240 seconds of a research run in the workspace
        // mode.
        QCOMPARE(bridge->cli.workspaceTimeout, 120.0);
        QCOMPARE(bridge->cli.allowedTools, QStringList{"mcp__linear__search"});
        rig.settings.setUseClaudeConnectors(false);
        QVERIFY(!runners.connectorBridge());
        // Switched back on so that the next check fails for the source's own switch and not for
        // this setting.
        rig.settings.setUseClaudeConnectors(true);
        // A connector the user switched off is no longer reached.
        MCPSource off = rig.servers.sources()[0];
        // The status stays Connected; the enabled flag alone must take the connector away.
        off.enabled = false;
        rig.servers.setSources({off});
        QVERIFY(!runners.connectorBridge());
        qputenv("CLAUDE_CLI", "/nonexistent/claude");
        QVERIFY(!runners.connectorBridge());
        // The variable would otherwise stay set for the tests that run after this one in the same
        // process.
        qunsetenv("CLAUDE_CLI");
    }

    void webSearchFollowsTheProvider() {
        Rig rig;
        rig.choose(QStringLiteral("gemini"));
        QVERIFY(!rig.runners.webSearch()); // "searchTheWeb" off
        rig.settings.setSearchTheWeb(true);
        // Stored under the account name the Gemini provider uses for its key, which is where the
        // search must find it.
        QVERIFY(rig.env.keychain().set(QStringLiteral("g-key"), AIProvider(AIProvider::Gemini).keyAccount()));
        auto web = rig.runners.webSearch();
        QVERIFY(web);
        // The engine is a variant; get_if gives null when another search engine was chosen.
        const auto *gemini = std::get_if<WebSearch::Gemini>(&web->engine);
        QVERIFY(gemini);
        QCOMPARE(gemini->apiKey, QStringLiteral("g-key"));
        QVERIFY(!gemini->feature);
        rig.choose(QStringLiteral("hosted"));
        web = rig.runners.webSearch();
        // The earlier pointer referred into the old value of web, so it is fetched again after the
        // assignment.
        gemini = std::get_if<WebSearch::Gemini>(&web->engine);
        QCOMPARE(gemini->feature.value_or(QString()), QStringLiteral("web"));
        QCOMPARE(gemini->model, AccountClient::fastModel);
        rig.choose(QStringLiteral("apiKey"));
        QVERIFY(std::holds_alternative<WebSearch::Anthropic>(rig.runners.webSearch()->engine));
        rig.choose(QStringLiteral("cursor"));
        // The setting is still on, so the missing search comes from the provider.
        QVERIFY(!rig.runners.webSearch());
        // Writing an empty optional deletes the stored key again.
        QVERIFY(rig.env.keychain().set(std::nullopt, AIProvider(AIProvider::Gemini).keyAccount()));
    }

    // The test override replaces only the base runner: logging still applies.
    void loggingRecordsEveryCall() {
        Rig rig;
        auto fake = std::make_shared<test::FakeRunner>();
        // Scripted replies, used in this order: the first run succeeds and the second one fails.
        fake->state->fast.push_back(test::Reply::ok(QStringLiteral("fine")));
        fake->state->fast.push_back(test::Reply::error(QStringLiteral("no network")));
        // A separate Runners is needed because the override is given at construction. No provider
        // was chosen in this Rig, which is why the records say "none".
        const Runners runners({.providers = &rig.providers,
                               .settings = &rig.settings,
                               .servers = &rig.servers,
                               .telemetry = rig.telemetry,
                               .appLanguage = QStringLiteral("en"),
                               .processes = rig.env.runner(),
                               .override = [fake](Purpose) { return fake; }});
        LLMRunnerPtr runner = runners.runner(Purpose::Quick);
        QCOMPARE(doduvadiv::waitFor(runner->run(QStringLiteral("q"), LLMMode::Fast)), QStringLiteral("fine"));
        // The error must still reach the caller after the wrapper has recorded it.
        QVERIFY_THROWS_EXCEPTION(Error, doduvadiv::waitFor(runner->run(QStringLiteral("q"), LLMMode::Fast)));
        QCOMPARE(rig.telemetry->logs.size(), 2);
        QCOMPARE(rig.telemetry->logs[0].message, QStringLiteral("ai request finished"));
        QCOMPARE(rig.telemetry->logs[1].message, QStringLiteral("ai request failed"));
        for (const auto &record : rig.telemetry->logs) {
            QCOMPARE(record.attributes.value("purpose").toString(), QStringLiteral("quick"));
            QCOMPARE(record.attributes.value("provider").toString(), QStringLiteral("none"));
            // Zero is allowed: the fake can answer in less than a millisecond.
            QVERIFY(record.attributes.value("duration_ms").toLongLong() >= 0);
        }
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRunners)
} // namespace tst_runners

#include "tst_runners.moc"
