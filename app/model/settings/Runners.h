#pragma once

#include "model/AppSettings.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Purpose.h"

#include "llm/ConnectorBridge.h"
#include "llm/LLMRunner.h"
#include "llm/WebSearch.h"
#include "mcp/MCPServer.h"
#include "telemetry/TelemetrySink.h"

#include <functional>
#include <optional>

namespace doduvadiv {

// Builds the language-model runner for a purpose, afresh at every call, from
// the current settings: the provider and its models, the MCP servers, the
// connectors of the coding-assistant tool, web search and the reply language.
// Nothing is cached, so a settings change applies from the next request on.
// Main thread; the runners themselves may be used from any task.
class Runners {
public:
    // What the tool loops may reach, read at every build.
    struct Tools {
        std::function<QList<MCPServer>()> servers;       // the configured MCP servers, all of them
        std::function<QStringList()> allowedTools;       // tools of the enabled, connected sources
        std::function<QStringList()> connectorNames;     // display names of the usable connectors
    };

    Runners(ProviderSettings *providers, AppSettings *settings, std::shared_ptr<TelemetrySink> telemetry,
            std::optional<QString> appLanguage, Tools tools, std::function<LLMRunnerPtr(Purpose)> override = {});

    // The application language's code (a test may fix it; else the system's).
    QString appLanguage() const;
    // The language model replies are written in, or none (English).
    std::optional<QString> replyLanguage() const;

    // For work the user waits for: logged, and in the reply language when there is one.
    LLMRunnerPtr runner(Purpose purpose) const;
    // For background jobs (context index, look-ups ahead of meetings).
    LLMRunnerPtr backgroundRunner() const;
    // The unwrapped runner (a test's override replaces only this).
    LLMRunnerPtr baseRunner(Purpose purpose) const;
    // The bridge to the coding-assistant tool's connectors, when a hosted provider can use it.
    std::optional<ConnectorBridge> connectorBridge() const;
    // The web-search tool of the current provider, when "searchTheWeb" is on.
    std::optional<WebSearch> webSearch() const;

    // The maker's AI server (reached with the account session token).
    static QString hostedBase();
    static inline const QString hostedFastModel = QStringLiteral("gemini-flash-latest");
    static inline const QString hostedSmartModel = QStringLiteral("gemini-pro-latest");

private:
    LLMRunnerPtr serverRunner(const QString &model, const std::optional<QString> &thinking, int maxSteps,
                              const QString &feature) const;
    LLMRunnerPtr withLanguage(LLMRunnerPtr runner) const;
    QString key(AIProvider provider) const;

    ProviderSettings *m_providers;
    AppSettings *m_settings;
    std::shared_ptr<TelemetrySink> m_telemetry;
    std::optional<QString> m_appLanguage;
    Tools m_tools;
    std::function<LLMRunnerPtr(Purpose)> m_override;
};

} // namespace doduvadiv
