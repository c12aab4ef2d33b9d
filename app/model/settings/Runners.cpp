/*
 * Chooses the back end, model and limits of a request from the settings as they stand at the call.
 * baseRunner makes the choice; runner wraps its result for logging and then for the reply
 * language, so the language wrapper is outermost. Providers reached over an interface get a tool
 * loop around a chat back end, the command-line tools a runner of their own. The providers,
 * settings and servers pointers are used without a null check, so they must be set and outlive
 * this object.
 */
#include "model/settings/Runners.h"

#include "model/settings/DerivedValues.h"

#include "llm/AnthropicChat.h"
#include "llm/ClaudeCLI.h"
#include "llm/CursorCLI.h"
#include "llm/GeminiChat.h"
#include "llm/LanguageRunner.h"
#include "llm/OpenAIChat.h"
#include "llm/ToolLoopRunner.h"
#include "team/AccountClient.h"
#include "telemetry/LoggedRunner.h"

#include <QFileInfo>

namespace doduvadiv {

namespace {
// The thinking level for the back ends that speak through GeminiChat, under the Gemini and Hosted
// providers. Research and summaries pass none.
std::optional<QString> thinkingFor(Purpose purpose) {
    switch (purpose) {
    case Purpose::Hints:
    case Purpose::Chat:
        return QStringLiteral("low");
    case Purpose::Quick:
        return QStringLiteral("minimal");
    case Purpose::Research:
    case Purpose::Summary:
        return std::nullopt;
    }
    return std::nullopt;
}

// The feature name given to the account server's back end. The words differ from purposeLabel's:
// Summary is "recap" here but "summary" in the log, so one cannot stand in for the other.
QString featureFor(Purpose purpose) {
    switch (purpose) {
    case Purpose::Hints:
        return QStringLiteral("live");
    case Purpose::Research:
        return QStringLiteral("research");
    case Purpose::Summary:
        return QStringLiteral("recap");
    case Purpose::Chat:
        return QStringLiteral("ask");
    case Purpose::Quick:
        return QStringLiteral("quick");
    }
    return QStringLiteral("live");
}

bool usesFastTier(Purpose purpose) { return purpose == Purpose::Hints || purpose == Purpose::Quick; }

// A directory can carry the execute permission as well, so being a plain file is asked separately.
bool isExecutable(const QString &path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}
} // namespace

Runners::Runners(Neighbours neighbours) : m_n(std::move(neighbours)) {}

QString Runners::appLanguage() const { return m_n.appLanguage ? *m_n.appLanguage : DerivedValues::appLanguage(); }

std::optional<QString> Runners::replyLanguage() const {
    return DerivedValues::replyLanguage(m_n.settings->aiFollowsAppLanguage(), appLanguage());
}

QString Runners::key(AIProvider provider) const { return m_n.providers->storedKey(provider); }

LLMRunnerPtr Runners::withLanguage(LLMRunnerPtr runner) const {
    if (const std::optional<QString> language = replyLanguage())
        return std::make_shared<LanguageRunner>(std::move(runner), *language);
    return runner;
}

// The log gets the label of the provider chosen now. With no provider it reads "none", although
// baseRunner then builds the coding-assistant tool.
LLMRunnerPtr Runners::runner(Purpose purpose) const {
    LLMRunnerPtr logged = std::make_shared<LoggedRunner>(baseRunner(purpose), purposeLabel(purpose),
                                                         m_n.providers->providerLabel(), m_n.telemetry);
    return withLanguage(std::move(logged));
}

// Providers other than Hosted get the ordinary research runner, logging included. The Hosted one
// is built without baseRunner, so a test's override does not reach it; it may take 4 steps where
// baseRunner allows 8.
LLMRunnerPtr Runners::backgroundRunner() const {
    const std::optional<AIProvider> provider = m_n.providers->provider();
    if (!provider || *provider != AIProvider::Hosted)
        return runner(Purpose::Research);
    // The hosted background runner is kept short and is not logged.
    return withLanguage(serverRunner(AccountClient::fastModel, QStringLiteral("low"), 4, QStringLiteral("background")));
}

LLMRunnerPtr Runners::baseRunner(Purpose purpose) const {
    // An override that returns null for a purpose leaves that purpose to the normal choice below.
    if (m_n.override)
        if (LLMRunnerPtr replaced = m_n.override(purpose))
            return replaced;

    const QString fast = m_n.providers->modelSetting(QStringLiteral("fast"));
    const QString smart = m_n.providers->modelSetting(QStringLiteral("smart"));
    // The smart tier falls back to the fast model, never the other way round: with fast "a" and
    // smart empty, Summary runs on "a", while with fast empty Hints gets an empty name. The Hosted
    // and coding-assistant branches ignore this value.
    const QString model = usesFastTier(purpose) ? fast : (smart.isEmpty() ? fast : smart);
    const std::optional<AIProvider> provider = m_n.providers->provider();
    const QList<MCPServer> &servers = m_n.servers->mcpServers();

    // Puts the one chosen model in both model places, so the purpose alone decides which is used.
    // It captures locals by reference and must not be kept beyond this call.
    auto loop = [&](ChatBackendPtr backend, bool web) {
        auto runner =
            std::make_shared<ToolLoopRunner>(std::move(backend), model, model, servers, m_n.servers->keychain());
        runner->bridge = connectorBridge();
        if (web)
            runner->web = webSearch();
        return runner;
    };

    if (provider) {
        switch (provider->value()) {
        case AIProvider::Anthropic: {
            std::optional<QString> effort;
            if (purpose == Purpose::Chat || purpose == Purpose::Quick)
                effort = QStringLiteral("low");
            auto runner = loop(std::make_shared<AnthropicChat>(key(*provider), effort), true);
            // Only Anthropic summaries get a time limit of their own here; the other tool loops
            // keep ToolLoopRunner's default.
            if (purpose == Purpose::Summary)
                runner->timeout = 180;
            return runner;
        }
        case AIProvider::OpenAI:
            return loop(std::make_shared<OpenAIChat>(OpenAIChat::openAIBase(), key(*provider)), true);
        case AIProvider::Gemini:
            return loop(std::make_shared<GeminiChat>(key(*provider), thinkingFor(purpose), GeminiChat::base()), true);
        case AIProvider::OpenAICompatible:
            return loop(std::make_shared<OpenAIChat>(m_n.providers->compatibleBaseURL(), key(*provider)), false);
        // The user's model settings are not used: the account server's own two models stand for
        // the tiers.
        case AIProvider::Hosted:
            return serverRunner(usesFastTier(purpose) ? AccountClient::fastModel : AccountClient::smartModel, thinkingFor(purpose), 8,
                                featureFor(purpose));
        case AIProvider::Cursor: {
            // storedKey answers "" when nothing is stored; that becomes an absent value, so
            // CursorCLI is not handed an empty key.
            std::optional<QString> cursorKey = key(*provider);
            if (cursorKey->isEmpty())
                cursorKey.reset();
            auto cursor = std::make_shared<CursorCLI>(m_n.processes, CursorCLI::defaultExecutable(), cursorKey, model);
            cursor->fastTimeout = 90;
            cursor->workspaceTimeout = 240;
            return cursor;
        }
        // Leaves the switch for the shared code below, which also serves the case of no provider.
        case AIProvider::ClaudeCode:
            break;
        }
    }

    // The coding-assistant tool, also when no provider is chosen yet. The
    // user's model settings do not apply to it.
    auto claude = std::make_shared<ClaudeCLI>(m_n.processes, ClaudeCLI::defaultExecutable(), QStringLiteral("haiku"),
                                              QStringLiteral("haiku"), 45, 180);
    // Summary raises the fast pair, Research and Chat the workspace pair, and the other pair stays
    // as constructed. Summary thus has sonnet/180 fast and haiku/180 workspace, Chat haiku/45 and
    // sonnet/240; Hints and Quick keep haiku/45 and haiku/180.
    if (purpose == Purpose::Summary) {
        claude->fastModel = QStringLiteral("sonnet");
        claude->fastTimeout = 180;
    } else if (purpose == Purpose::Research || purpose == Purpose::Chat) {
        claude->workspaceModel = QStringLiteral("sonnet");
        claude->workspaceTimeout = 240;
    }
    claude->allowedTools = allowedTools();
    // This tool searches by itself, so it needs the permission in its list; webSearch() returns
    // nothing for this provider.
    if (m_n.settings->searchTheWeb())
        claude->allowedTools.append(QStringLiteral("WebSearch"));
    return claude;
}

LLMRunnerPtr Runners::claudeCodeCheck() const {
    return std::make_shared<ClaudeCLI>(m_n.processes, ClaudeCLI::defaultExecutable(), QStringLiteral("haiku"),
                                       QStringLiteral("haiku"), m_n.claudeCodeCheckLimits.first,
                                       m_n.claudeCodeCheckLimits.second);
}

// The key is always the Hosted one, but the bridge and web search follow the current provider.
// Callers must therefore come here only while Hosted is chosen, as both do.
LLMRunnerPtr Runners::serverRunner(const QString &model, const std::optional<QString> &thinking, int maxSteps,
                                   const QString &feature) const {
    auto backend = std::make_shared<GeminiChat>(key(AIProvider::Hosted), thinking, AccountClient::geminiBase(), feature);
    auto runner = std::make_shared<ToolLoopRunner>(std::move(backend), model, model, m_n.servers->mcpServers(),
                                                   m_n.servers->keychain());
    runner->bridge = connectorBridge();
    runner->web = webSearch();
    runner->maxSteps = maxSteps;
    return runner;
}

// The tool's file and the connector list are looked up at each call, so installing the tool or
// connecting a source takes effect with the next runner built.
std::optional<ConnectorBridge> Runners::connectorBridge() const {
    const std::optional<AIProvider> provider = m_n.providers->provider();
    if (!provider || !provider->usesAPI() || !m_n.settings->useClaudeConnectors())
        return std::nullopt;
    const QString executable = ClaudeCLI::defaultExecutable();
    if (!isExecutable(executable))
        return std::nullopt;
    const QStringList names = connectorNames();
    if (names.isEmpty())
        return std::nullopt;
    ClaudeCLI cli(m_n.processes, executable, QStringLiteral("haiku"), QStringLiteral("haiku"), 45, 120);
    cli.allowedTools = allowedTools();
    return ConnectorBridge(std::move(cli), names);
}

QStringList Runners::connectorNames() const {
    QStringList names;
    for (const MCPSource &source : m_n.servers->claudeConnectors())
        names.append(source.displayName());
    return names;
}

QStringList Runners::allowedTools() const { return SourceCatalog::allowedTools(m_n.servers->sources()); }

// Searches use the fast model whatever the tier of the request. A compatible service and the
// command-line tools get no search from here.
std::optional<WebSearch> Runners::webSearch() const {
    if (!m_n.settings->searchTheWeb())
        return std::nullopt;
    const std::optional<AIProvider> provider = m_n.providers->provider();
    if (!provider)
        return std::nullopt;
    const QString fast = m_n.providers->modelSetting(QStringLiteral("fast"));
    switch (provider->value()) {
    case AIProvider::Anthropic:
        return WebSearch(WebSearch::Anthropic{key(*provider), fast});
    case AIProvider::OpenAI:
        return WebSearch(WebSearch::OpenAI{key(*provider), fast});
    case AIProvider::Gemini:
        return WebSearch(WebSearch::Gemini{key(*provider), fast, GeminiChat::base(), std::nullopt});
    case AIProvider::Hosted:
        return WebSearch(WebSearch::Gemini{key(*provider), AccountClient::fastModel, AccountClient::geminiBase(), QStringLiteral("web")});
    default:
        return std::nullopt;
    }
}

} // namespace doduvadiv
