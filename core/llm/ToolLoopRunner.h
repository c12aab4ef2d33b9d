#pragma once

#include "base/Async.h"
#include "llm/AnthropicAPI.h"
#include "llm/ChatBackend.h"
#include "llm/ConnectorBridge.h"
#include "llm/LLMRunner.h"
#include "llm/WebSearch.h"
#include "mcp/MCPServer.h"
#include "records/Keychain.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>

#include <optional>

namespace doduvadiv {

// The runner over a hosted chat back end: in workspace mode the model may
// call tools (the user's MCP servers, the connector bridge, web search); the
// loop runs the calls, feeds the results back and asks again, at most
// `maxSteps` times, then forces a final answer without tools.
class ToolLoopRunner : public LLMRunner {
public:
    // Where an offered MCP tool is carried out.
    struct Route {
        MCPServer server;
        QString tool; // the tool's own name on that server
    };
    struct Toolbox {
        QList<ChatTool> tools;
        QHash<QString, Route> routes; // by function name
    };
    // What one call of stream offers and allows, built once per call.
    struct ToolSet {
        QList<ChatTool> offered;
        QHash<QString, Route> routes;
        QSet<QString> allowed;
    };

    ToolLoopRunner(ChatBackendPtr backend, QString fastModel, QString workspaceModel, QList<MCPServer> servers,
                   Keychain keychain)
        : backend(std::move(backend)), fastModel(std::move(fastModel)), workspaceModel(std::move(workspaceModel)),
          servers(std::move(servers)), keychain(std::move(keychain)) {}

    ChatBackendPtr backend;
    QString fastModel;
    QString workspaceModel;
    QList<MCPServer> servers;
    Keychain keychain; // where the servers' credentials are
    std::optional<ConnectorBridge> bridge;
    std::optional<WebSearch> web;
    int maxSteps = 8;
    double timeout = 120.0;
    double toolTimeout = 25.0;
    int maxTools = 16;

    // The same note as the Messages runner's (defined after it in every file, so set after it).
    inline static const QString noToolsNote = AnthropicAPI::noToolsNote;
    static const QString stopInstruction;

    using LLMRunner::run;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, ImageInputs images,
                             CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                CancelToken cancel = CancelToken()) const override;

    // The usable servers' saved tools, from the MCP pool; failing servers are left out.
    QCoro::Task<Toolbox> toolbox() const;
    // Builds the toolbox and drops it: opens connections and fills the pool's cache.
    QCoro::Task<void> warmUp() const override;
    // Offered tools, their routes and the allowed names for one prompt.
    QCoro::Task<ToolSet> toolSet(QString prompt) const;
    // Carries out one call under `toolTimeout`; always yields a result text.
    // A call that runs out of time is cancelled (its child process ended,
    // its request aborted).
    QCoro::Task<QString> runCall(ChatToolCall call, ToolSet set, StreamHandler onEvent,
                                 CancelToken cancel = CancelToken()) const;

    // Races the work against a clock of `seconds`: its result, or nothing when
    // the clock won; then `cancel` (given to the work) is cancelled and the
    // work's late result is dropped. The work's own errors pass through.
    template <typename T>
    static QCoro::Task<std::optional<T>> withTimeout(double seconds, QCoro::Task<T> work,
                                                     CancelToken cancel = CancelToken()) {
        const auto limit = std::chrono::milliseconds(qint64(std::max(0.0, seconds) * 1000.0));
        std::optional<T> result;
        try {
            auto race = doduvadiv::withTimeout(std::move(work), limit, cancel, ClockWon());
            result.emplace(co_await std::move(race));
        } catch (const ClockWon &) {
        }
        co_return result;
    }

    static QString functionName(const QString &server, const QString &tool);
    static QList<ChatTool> relevantTools(const QList<ChatTool> &tools, const QString &prompt, int limit);
    // How tools are ranked for a prompt: the prompt's lower-cased words of at
    // least `minCharacters` characters; 3 per word a tool's text contains,
    // and 1 more for a search-like name.
    static QSet<QString> promptWords(const QString &prompt, int minCharacters);
    static int relevance(const QString &lowerText, const QString &name, const QSet<QString> &words);
    static std::optional<ChatToolCall> embeddedCall(const QString &text, const QSet<QString> &allowed);

    // Thrown only by withTimeout's own race, so never mistaken for the work's error.
    class ClockWon : public Error {
    public:
        ClockWon() : Error(QStringLiteral("timed out")) {}
    };

    // Result texts the model reads.
    static const QString timeoutText;
    static const QString noWebResultsText;
};

} // namespace doduvadiv
