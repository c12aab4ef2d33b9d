#pragma once

#include "llm/LLMRunner.h"
#include "llm/RemoteMCPServer.h"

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
                 double fastTimeout, double workspaceTimeout)
        : apiKey(std::move(apiKey)), fastModel(std::move(fastModel)), workspaceModel(std::move(workspaceModel)),
          servers(std::move(servers)), fastTimeout(fastTimeout), workspaceTimeout(workspaceTimeout) {}

    QString apiKey;
    QString fastModel;
    QString workspaceModel;
    QList<RemoteMCPServer> servers;
    double fastTimeout;
    double workspaceTimeout;

    using LLMRunner::run;
    QCoro::Task<QString> run(QString prompt, LLMMode mode) const override;

    QList<RemoteMCPServer> activeServers(LLMMode mode) const;
    QJsonObject requestBody(LLMMode mode) const;
    QCoro::Task<QJsonObject> send(QJsonObject body, std::optional<QString> beta, double timeout) const;

    // Absent when the key works, else the failure's description. Never throws.
    static QCoro::Task<std::optional<QString>> verify(QString key);

    static const QString noToolsNote;
};

} // namespace doduvadiv
