/*
 * Sends a prompt to Anthropic's Messages API and returns the text of the answer. A run builds the
 * request body once, then posts it, collects text and posts again with the conversation extended
 * for as long as the model reports a pause, up to a limit. Workspace mode can also attach remote
 * MCP servers, which changes the body, the beta header and the prompt together. Failures leave as
 * exceptions; the key check at the end turns them into a message instead.
 */
#include "llm/AnthropicAPI.h"

#include "llm/ModelReplies.h"
#include "net/APIError.h"
#include "net/HTTPCalls.h"
#include "net/ServiceAddresses.h"
#include "net/TransferError.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace doduvadiv {

const QString AnthropicAPI::apiVersion = QStringLiteral("2026-10-21");
const QString AnthropicAPI::mcpBeta = QStringLiteral("mcp-client-2025-11-20");
QString AnthropicAPI::endpoint() {
    return ServiceAddresses::address(ServiceAddresses::Service::Anthropic) + QStringLiteral("/v1/messages");
}

QUrl AnthropicAPI::endpointURL() {
    const QUrl url = HTTPCalls::formURL(endpoint());
    if (!url.isValid())
        throw TransferError::badURL();
    return url;
}

// A server without chosen tools is left out even when enabled, since it would offer the model
// nothing to call.
QList<RemoteMCPServer> AnthropicAPI::activeServers(LLMMode mode) const {
    QList<RemoteMCPServer> out;
    if (mode != LLMMode::Workspace)
        return out;
    for (const RemoteMCPServer &server : servers)
        if (server.enabled && !server.tools.isEmpty())
            out.append(server);
    return out;
}

// Leaves out "messages", which run adds before each request. Without active servers the two MCP
// keys are absent altogether.
QJsonObject AnthropicAPI::requestBody(LLMMode mode) const {
    const QString model = mode == LLMMode::Workspace ? workspaceModel : fastModel;
    QJsonObject body{{"model", model},
                     {"max_tokens", 8000},
                     {"output_config",
                      QJsonObject{{"effort", model.contains(u"haiku") ? QStringLiteral("low") : QStringLiteral("medium")}}}};
    const QList<RemoteMCPServer> active = activeServers(mode);
    if (active.isEmpty())
        return body;
    QJsonArray connectors, toolsets;
    for (const RemoteMCPServer &server : active) {
        QJsonObject connector{{"type", "url"}, {"url", server.url}, {"name", server.connectorName()}};
        // A missing or empty token leaves the field out, so the server is contacted without
        // authorization.
        if (const auto token = server.token(keychain); token && !token->isEmpty())
            connector.insert("authorization_token", *token);
        connectors.append(connector);
        QJsonObject configs;
        for (const QString &tool : server.tools)
            configs.insert(tool, QJsonObject{{"enabled", true}});
        // Tools are off by default and switched on by name, so one the server adds later stays
        // unavailable until it is chosen. The name here must equal the connector's, as it ties the
        // two entries together.
        toolsets.append(QJsonObject{{"type", "mcp_toolset"},
                                    {"mcp_server_name", server.connectorName()},
                                    {"default_config", QJsonObject{{"enabled", false}}},
                                    {"configs", configs}});
    }
    body.insert("mcp_servers", connectors);
    body.insert("tools", toolsets);
    return body;
}

// Takes its arguments by value because a coroutine can outlive the caller's temporaries. The
// object itself is not copied and has to live until the task is done.
QCoro::Task<QJsonObject> AnthropicAPI::send(QJsonObject body, std::optional<QString> beta, double timeout,
                                            CancelToken cancel) const {
    HTTPHeaders headers{{QStringLiteral("content-type"), QStringLiteral("application/json")},
                        {QStringLiteral("x-api-key"), apiKey},
                        {QStringLiteral("anthropic-version"), apiVersion}};
    if (beta)
        headers.insert(QStringLiteral("anthropic-beta"), *beta);
    // Tasks are built in their own statement: GCC 12 mishandles temporaries
    // that live across a co_await.
    auto task = HTTPCalls::post(endpointURL(), headers, QJsonDocument(body).toJson(QJsonDocument::Compact),
                                ModelReplies::whole, timeout, std::move(cancel));
    const HTTPCalls::Response response = co_await std::move(task);
    if (response.status != 200)
        throw APIError::http(response.status, QString::fromUtf8(response.body));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodeError(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
    // Valid JSON that is not an object becomes an empty one, which run sees as a reply with no
    // text and no reason to go on.
    co_return doc.isObject() ? doc.object() : QJsonObject();
}

QCoro::Task<QString> AnthropicAPI::run(QString prompt, LLMMode mode, CancelToken cancel) const {
    if (apiKey.isEmpty())
        throw APIError::noKey();
    const QList<RemoteMCPServer> active = activeServers(mode);
    QJsonObject body = requestBody(mode);
    if (mode == LLMMode::Workspace && active.isEmpty())
        prompt = noToolsNote + prompt;
    QJsonArray messages{QJsonObject{{"role", "user"}, {"content", prompt}}};
    // The beta header goes out exactly when the body carries MCP servers.
    const std::optional<QString> beta = active.isEmpty() ? std::nullopt : std::optional<QString>(mcpBeta);
    // Applies to one request, so a run with several continuations can take several times as long.
    const double timeout = mode == LLMMode::Workspace ? workspaceTimeout : fastTimeout;
    QString text;
    for (int continuation = 0;; ++continuation) {
        body.insert("messages", messages);
        auto task = send(body, beta, timeout, cancel);
        const QJsonObject reply = co_await std::move(task);
        const QJsonArray content = reply.value("content").toArray();
        for (const QJsonValue &block : content) {
            const QJsonObject b = block.toObject();
            if (b.value("type") == QJsonValue(QStringLiteral("text")))
                text += b.value("text").toString();
        }
        const QString stop = reply.value("stop_reason").toString();
        // A refusal discards text already gathered, including that of earlier rounds.
        if (stop == u"refusal") {
            const QJsonValue category = reply.value("stop_details").toObject().value("category");
            throw APIError::refused(category.isString() ? category.toString() : QStringLiteral("refusal"));
        }
        // Counting from 0 and stopping at 4 allows five requests in all. If the fifth still
        // pauses, the text so far is returned.
        if (stop != u"pause_turn" || continuation == 4)
            break;
        // The reply goes back whole, with its non-text blocks, so that the model can resume where
        // it paused. The next round's text is appended to what was collected.
        messages.append(QJsonObject{{"role", "assistant"}, {"content", content}});
    }
    if (text.isEmpty())
        throw APIError::empty();
    co_return text;
}

// Tests a key with a tiny real request: no value means that it worked, otherwise the text says why
// not. The temporary client is a local of the coroutine, so it stays alive across the wait.
QCoro::Task<std::optional<QString>> AnthropicAPI::verify(QString key) {
    // No servers, so no keychain is read.
    const AnthropicAPI api(key, QStringLiteral("claude-haiku-5-5"), QStringLiteral("claude-haiku-5-5"), {},
                           Keychain(std::nullopt), 30, 240);
    try {
        auto task = api.run(QStringLiteral("Reply with just: ok"), LLMMode::Fast);
        co_await std::move(task);
    } catch (const Error &e) {
        co_return e.description();
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

} // namespace doduvadiv
