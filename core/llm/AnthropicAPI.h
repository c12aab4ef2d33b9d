#pragma once

#include "llm/LLMRunner.h"
#include "mcp/RemoteMCPServer.h"

#include <QJsonObject>
#include <QList>
#include <QUrl>

#include <optional>

namespace doduvadiv {

// A self-contained runner over the Messages interface: one prompt in, the
// reply text out, with the user's remote MCP servers handed to the provider
// as connectors. Paused replies are continued up to five requests.
class AnthropicAPI : public LLMRunner {
public:
    static const QString apiVersion; // "2026-10-21"
    static const QString mcpBeta;    // "mcp-client-2025-11-20"
    // The Messages address (path "/v1/messages"), shared with the chat client.
    static QString endpoint();
    static QUrl endpointURL();

    AnthropicAPI(QString apiKey, QString fastModel, QString workspaceModel, QList<RemoteMCPServer> servers,
                 Keychain keychain, double fastTimeout, double workspaceTimeout)
        : apiKey(std::move(apiKey)), fastModel(std::move(fastModel)), workspaceModel(std::move(workspaceModel)),
          servers(std::move(servers)), keychain(std::move(keychain)), fastTimeout(fastTimeout),
          workspaceTimeout(workspaceTimeout) {}

    QString apiKey;
    QString fastModel;
    QString workspaceModel;
    QList<RemoteMCPServer> servers;
    Keychain keychain; // where the servers' tokens are
    double fastTimeout;
    double workspaceTimeout;

    using LLMRunner::run;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, CancelToken cancel = CancelToken()) const override;

    QList<RemoteMCPServer> activeServers(LLMMode mode) const;
    QJsonObject requestBody(LLMMode mode) const;
    QCoro::Task<QJsonObject> send(QJsonObject body, std::optional<QString> beta, double timeout,
                                  CancelToken cancel = CancelToken()) const;

    // Absent when the key works, else the failure's description. Never throws.
    static QCoro::Task<std::optional<QString>> verify(QString key);

    // Put before the prompt in workspace mode when the model has no tools.
    inline static const QString noToolsNote = QStringLiteral(
        "NOTE: You have no search tools in this conversation. Use only the information in this prompt and general "
        "knowledge. Never claim a source, page, ticket, link or person you did not actually see in this prompt; where "
        "a \"source\" is asked for and you have none, use \"general knowledge\", and leave lists of links and people "
        "empty.\n\n");
};

} // namespace doduvadiv
