#pragma once

#include "llm/StreamEvent.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

namespace doduvadiv {

// Turns the coding-assistant tool's stream-JSON lines into stream events.
// One parser per request; feed() may be called from any thread.
class ClaudeStreamParser {
public:
    QList<StreamEvent> feed(const QString &line);
    // The closing result line's answer; read after the stream has ended.
    std::optional<QString> result() const;

    // "mcp__claude_ai_Google_Calendar__list_events" → "Google Calendar".
    static QString sourceName(const QString &toolName);
    // The text of the last assistant message in a whole stream-JSON output.
    static QString lastText(const QString &output);

private:
    mutable QMutex m_lock;
    QString m_current;
    std::optional<QString> m_result;
};

} // namespace doduvadiv
