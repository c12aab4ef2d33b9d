#include "llm/ChatBackend.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace doduvadiv {

QCoro::Task<ChatReply> ChatBackend::stream(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                           TextHandler onText) const {
    ChatReply reply = co_await complete(std::move(model), std::move(turns), std::move(tools), timeout);
    if (onText && !reply.text.isEmpty())
        onText(reply.text);
    co_return reply;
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
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QByteArray compact(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

} // namespace ChatJSON

} // namespace doduvadiv
