/*
 * Reads output with one JSON object per line and turns it into progress events and a final text.
 * feed() takes the lines in order, gathering the current message in m_current and the closing
 * result in m_result, with m_lock held around both. result() is meant to be read once the lines
 * are through. lastText() is a separate fallback that works on the complete output and uses no
 * stored state.
 */
#include "llm/ClaudeStreamParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace doduvadiv {

namespace {
QJsonObject objectOf(const QJsonValue &value) { return value.isObject() ? value.toObject() : QJsonObject(); }

QJsonObject parseObject(const QString &line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

// The "text" strings of a message's content, joined.
QString contentText(const QJsonObject &message)
{
    QString joined;
    for (const QJsonValue &element : message.value(QLatin1String("content")).toArray()) {
        const QJsonValue text = element.toObject().value(QLatin1String("text"));
        if (text.isString())
            joined += text.toString();
    }
    return joined;
}
} // namespace

QList<StreamEvent> ClaudeStreamParser::feed(const QString &line)
{
    // Parsed before the lock is taken. A line that is not a JSON object comes back empty and is
    // ignored.
    const QJsonObject object = parseObject(line);
    if (object.isEmpty())
        return {};
    QMutexLocker locker(&m_lock);
    const QString type = object.value(QLatin1String("type")).toString();
    if (type == QLatin1String("stream_event")) {
        const QJsonObject event = objectOf(object.value(QLatin1String("event")));
        const QString eventType = event.value(QLatin1String("type")).toString();
        if (eventType == QLatin1String("message_start")) {
            // Text events carry the whole message so far, so without this reset the words before a
            // tool call would run on into the message after it.
            m_current.clear();
        } else if (eventType == QLatin1String("content_block_start")) {
            const QJsonObject block = objectOf(event.value(QLatin1String("content_block")));
            const QJsonValue name = block.value(QLatin1String("name"));
            if (block.value(QLatin1String("type")).toString() == QLatin1String("tool_use") && name.isString())
                return {StreamEvent::searching(sourceName(name.toString()))};
        } else if (eventType == QLatin1String("content_block_delta")) {
            const QJsonObject delta = objectOf(event.value(QLatin1String("delta")));
            const QJsonValue text = delta.value(QLatin1String("text"));
            if (delta.value(QLatin1String("type")).toString() == QLatin1String("text_delta") && text.isString()) {
                m_current += text.toString();
                return {StreamEvent::text(m_current)};
            }
        }
    } else if (type == QLatin1String("result")) {
        const QJsonValue result = object.value(QLatin1String("result"));
        // A result line without a string changes nothing, which leaves lastText() as the way to an
        // answer if no other result comes.
        if (result.isString())
            m_result = result.toString();
    }
    return {};
}

std::optional<QString> ClaudeStreamParser::result() const
{
    QMutexLocker locker(&m_lock);
    return m_result;
}

QString ClaudeStreamParser::sourceName(const QString &toolName)
{
    const QStringList parts = toolName.split(QStringLiteral("__"));
    // "mcp__claude_ai_Google_Calendar__list_events" splits into three parts and gives "Google
    // Calendar". A plain name such as "Read" has one part and is returned unchanged.
    if (parts.size() > 2 && parts.first() == QLatin1String("mcp")) {
        QString name = parts.at(1);
        name.remove(QStringLiteral("claude_ai_"));
        name.replace(QLatin1Char('_'), QLatin1Char(' '));
        return name;
    }
    return toolName;
}

QString ClaudeStreamParser::lastText(const QString &output)
{
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Searched from the end. An assistant message that holds only tool calls has no text, so the
    // search goes on to an earlier one.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QJsonObject object = parseObject(*it);
        if (object.value(QLatin1String("type")).toString() != QLatin1String("assistant"))
            continue;
        const QString text = contentText(objectOf(object.value(QLatin1String("message"))));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace doduvadiv
