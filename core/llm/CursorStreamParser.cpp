/*
 * Interprets the JSON lines of an agent run, keeping the answer text so far and the final result
 * behind one mutex, so feeding and reading may happen on different threads. Text events carry the
 * whole text gathered, not the new piece: Hel and lo give Hel, then Hello. Lines that are not JSON
 * objects yield nothing.
 */
#include "llm/CursorStreamParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace doduvadiv {

QList<StreamEvent> CursorStreamParser::feed(const QString &line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    const QString type = object.value(QLatin1String("type")).toString();
    QMutexLocker locker(&m_lock);
    if (type == QLatin1String("assistant")) {
        QString piece;
        const QJsonObject message = object.value(QLatin1String("message")).toObject();
        for (const QJsonValue &element : message.value(QLatin1String("content")).toArray()) {
            const QJsonValue text = element.toObject().value(QLatin1String("text"));
            if (text.isString())
                piece += text.toString();
        }
        // The tool repeats the whole message at the end: not new text.
        if (piece.isEmpty() || piece == m_text)
            return {};
        m_text += piece;
        return {StreamEvent::text(m_text)};
    }
    if (type == QLatin1String("tool_call")) {
        if (object.value(QLatin1String("subtype")).toString() != QLatin1String("started"))
            return {};
        // Text before a tool call is dropped as interim, and the empty text event tells listeners
        // so: after Let me look, a started call and Done, text() returns Done.
        m_text.clear();
        return {StreamEvent::text(QString()), StreamEvent::searching(QStringLiteral("your Cursor sources"))};
    }
    if (type == QLatin1String("result")) {
        const QJsonValue result = object.value(QLatin1String("result"));
        if (result.isString())
            m_result = result.toString();
    }
    return {};
}

QString CursorStreamParser::text() const
{
    QMutexLocker locker(&m_lock);
    return m_text;
}

std::optional<QString> CursorStreamParser::result() const
{
    QMutexLocker locker(&m_lock);
    return m_result;
}

} // namespace doduvadiv
