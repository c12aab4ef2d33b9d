/*
 * Supplies the default behaviour that a chat client inherits, and small JSON helpers for reading
 * and writing messages. A client that implements only complete() still works through stream(),
 * which then delivers the text in one piece.
 */
#include "llm/ChatBackend.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace doduvadiv {

QCoro::Task<ChatReply> ChatBackend::stream(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                           TextHandler onText, CancelToken cancel) const {
    // Built in its own statement: GCC 12 mishandles temporaries across a co_await.
    auto task = complete(std::move(model), std::move(turns), std::move(tools), timeout, std::move(cancel));
    ChatReply reply = co_await std::move(task);
    // A reply made up only of tool calls has no text, so the handler is not called for it.
    if (onText && !reply.text.isEmpty())
        onText(reply.text);
    co_return reply;
}

QByteArray ChatBackend::textReplyRaw(const QString &text) const {
    return ChatJSON::compact(QJsonObject{{"role", "assistant"}, {"content", text}});
}

namespace ChatJSON {

QString argumentsText(const QJsonValue &value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QStringLiteral("{}");
}

std::optional<QJsonObject> objectFrom(const QByteArray &bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A valid JSON list is turned down too, since AnthropicChat::body() uses the result as a
    // message or a schema.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QByteArray compact(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

} // namespace ChatJSON

} // namespace doduvadiv
