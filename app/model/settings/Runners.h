#pragma once

#include "model/settings/AppSettings.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Purpose.h"
#include "model/settings/ToolServers.h"

#include "llm/ConnectorBridge.h"
#include "llm/LLMRunner.h"
#include "llm/WebSearch.h"
#include "telemetry/TelemetrySink.h"

#include <functional>
#include <utility>
#include <optional>

namespace doduvadiv {

// Builds the language-model runner for a purpose, afresh at every call, from
// the current settings: the provider and its models, the MCP servers, the
// connectors of the coding-assistant tool, web search and the reply language.
// Nothing is cached, so a settings change applies from the next request on.
// Main thread; the runners themselves may be used from any task.
class Runners {
public:
    struct Neighbours {
        ProviderSettings *providers;
        AppSettings *settings;
        // The MCP servers the tool loops reach and the sources whose tools the coding-assistant tool may use.
        const ToolServers *servers;
        std::shared_ptr<TelemetrySink> telemetry;
        // The application language's code; absent: the system's.
        std::optional<QString> appLanguage;
        // Where the command-line back ends run.
        ProcessRunner processes;
        // Tests only: replaces what the base runner would build for a purpose.
        std::function<LLMRunnerPtr(Purpose)> override = {};
        // Time limits of the coding-assistant tool's check, in seconds (fast, workspace).
        std::pair<double, double> claudeCodeCheckLimits = {45, 180};
    };

    explicit Runners(Neighbours neighbours);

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
    // The coding-assistant tool at its default place, "haiku" for both tiers,
    // whichever provider is chosen: what its check runs (never the override).
    LLMRunnerPtr claudeCodeCheck() const;
    // The display names of the coding-assistant tool's connectors, in list order.
    QStringList connectorNames() const;
    // The bridge to the coding-assistant tool's connectors, when a hosted provider can use it.
    std::optional<ConnectorBridge> connectorBridge() const;
    // The web-search tool of the current provider, when "searchTheWeb" is on.
    std::optional<WebSearch> webSearch() const;

private:
    LLMRunnerPtr serverRunner(const QString &model, const std::optional<QString> &thinking, int maxSteps,
                              const QString &feature) const;
    LLMRunnerPtr withLanguage(LLMRunnerPtr runner) const;
    QString key(AIProvider provider) const;

    QStringList allowedTools() const;

    Neighbours m_n;
};

} // namespace doduvadiv
