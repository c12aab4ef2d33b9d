#pragma once

#include "llm/ChatBackend.h"
#include "net/HTTPCalls.h"

namespace doduvadiv {

// Chat back end for the chat-completions interface: the provider itself and
// any compatible service reached through its own base address.
class OpenAIChat : public ChatBackend {
public:
    // The provider's public base address (path "/v1").
    static QString openAIBase();

    // One trailing "/" of the base is removed.
    OpenAIChat(QString baseURL, QString apiKey);

    const QString &baseURL() const { return m_baseURL; }
    const QString &apiKey() const { return m_apiKey; }

    // "authorization: Bearer <key>", or nothing when the key is empty.
    HTTPHeaders headers() const;
    QJsonObject body(const QString &model, const QList<ChatTurn> &turns, const QList<ChatTool> &tools) const;
    // From one assistant message object.
    static ChatReply reply(const QJsonObject &message);

    QCoro::Task<ChatReply> complete(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                    CancelToken cancel = CancelToken()) const override;
    QCoro::Task<ChatReply> stream(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                  TextHandler onText, CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QStringList> listModels() const override;

private:
    QUrl address(const QString &path) const;

    QString m_baseURL;
    QString m_apiKey;
};

} // namespace doduvadiv
