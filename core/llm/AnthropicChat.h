/*
 * Declares a chat client whose fields are set in the constructor and read by const methods.
 * headers() and body() build a request, and reply() decodes the answer for both complete() and
 * stream(), which differ in how the message arrives.
 */
#pragma once

#include "llm/ChatBackend.h"
#include "net/HTTPCalls.h"

#include <optional>

namespace doduvadiv {

// Chat back end for the Anthropic Messages interface.
class AnthropicChat : public ChatBackend {
public:
    // Leave effort unset to have body() choose one from the model name of each request.
    explicit AnthropicChat(QString apiKey, std::optional<QString> effort = std::nullopt)
        : m_apiKey(std::move(apiKey)), m_effort(std::move(effort)) {}

    const QString &apiKey() const { return m_apiKey; }
    const std::optional<QString> &effort() const { return m_effort; }

    HTTPHeaders headers() const;
    // The result has no stream flag; stream() adds it.
    QJsonObject body(const QString &model, const QList<ChatTurn> &turns, const QList<ChatTool> &tools) const;
    // From one message object; throws APIError refused on a refusal.
    static ChatReply reply(const QJsonObject &message);

    QCoro::Task<ChatReply> complete(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                    CancelToken cancel = CancelToken()) const override;
    QCoro::Task<ChatReply> stream(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                  TextHandler onText, CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QStringList> listModels() const override;

private:
    QString m_apiKey;
    std::optional<QString> m_effort;
};

} // namespace doduvadiv
