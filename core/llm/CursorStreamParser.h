#pragma once

#include "llm/StreamEvent.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

namespace doduvadiv {

// Turns the agent tool's stream-JSON lines into stream events.
// One parser per request; feed() may be called from any thread.
class CursorStreamParser {
public:
    QList<StreamEvent> feed(const QString &line);
    QString text() const;
    std::optional<QString> result() const;

private:
    mutable QMutex m_lock;
    QString m_text;
    std::optional<QString> m_result;
};

} // namespace doduvadiv
