#pragma once

#include "llm/ChatBackend.h"
#include "net/HTTPCalls.h"

#include <optional>

namespace doduvadiv {

// Chat back end for the generate-content interface: the provider itself, and
// the maker's AI server, which offers the same interface under its own base.
class GeminiChat : public ChatBackend {
public:
    // The provider's public base address (path "/v1beta").
    static QString base();

    explicit GeminiChat(QString apiKey, std::optional<QString> thinkingLevel = std::nullopt, QString baseURL = base(),
                        std::optional<QString> feature = std::nullopt);

    const QString &apiKey() const { return m_apiKey; }
    const QString &baseURL() const { return m_baseURL; }
    const std::optional<QString> &thinkingLevel() const { return m_thinkingLevel; }
    const std::optional<QString> &feature() const { return m_feature; }

    HTTPHeaders headers() const;
    // The model address for a method; APIError http(0, "Invalid model") when
    // it does not form a URL.
    QUrl url(const QString &model, const QString &method) const;
    QJsonObject body(const QList<ChatTurn> &turns, const QList<ChatTool> &tools) const;
    // From a whole generate-content reply; throws APIError refused / empty.
    static ChatReply reply(const QJsonObject &response);

    QCoro::Task<ChatReply> complete(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                    CancelToken cancel = CancelToken()) const override;
    QCoro::Task<ChatReply> stream(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                  TextHandler onText, CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QStringList> listModels() const override;
    // A "model" turn with one text part: the form the provider accepts back.
    QByteArray textReplyRaw(const QString &text) const override;

    // The header naming the asking feature, sent only to other bases.
    static QString featureHeader() { return QStringLiteral("x-doduvadiv-feature"); }

private:
    bool shouldRetryWithoutThinking(const std::exception_ptr &error) const;
    GeminiChat withoutThinking() const { return GeminiChat(m_apiKey, std::nullopt, m_baseURL, m_feature); }
    QCoro::Task<ChatReply> completeOnce(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                        CancelToken cancel) const;
    QCoro::Task<ChatReply> streamOnce(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                      TextHandler onText, CancelToken cancel) const;

    QString m_apiKey;
    QString m_baseURL;
    std::optional<QString> m_thinkingLevel;
    std::optional<QString> m_feature;
};

} // namespace doduvadiv
