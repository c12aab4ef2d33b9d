#pragma once

#include "agent/AgentRunner.h"

#include <QString>

namespace doduvadiv::AgentLog {

// "agent: <timings>[ (summarized at the limit)][ · found in a → b]": one
// event-log line per successful agent run, for every feature that runs one.
inline QString line(const AgentOutcome &outcome) {
    QString text = QStringLiteral("agent: ") + outcome.timings.join(QStringLiteral("; "));
    if (outcome.summarized)
        text += QStringLiteral(" (summarized at the limit)");
    if (!outcome.trail.isEmpty())
        text += QStringLiteral(" · found in ") + outcome.trail.join(QStringLiteral(" → "));
    return text;
}

inline QString failed(const QString &description) { return QStringLiteral("agent failed: ") + description; }

} // namespace doduvadiv::AgentLog
