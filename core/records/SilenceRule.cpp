/*
 * Weighs the time since the last speech against a limit that depends on whether anything was heard
 * and whether a scheduled meeting is still running.
 */
#include "records/SilenceRule.h"

#include <algorithm>

namespace doduvadiv::SilenceRule {

static double secondsBetween(const QDateTime &from, const QDateTime &to) { return double(from.msecsTo(to)) / 1000.0; }

bool shouldStop(const QDateTime &now, const QDateTime &lastSpeech, const QDateTime &sessionStart, double silence,
                bool heardAnything, const std::optional<std::pair<QDateTime, QDateTime>> &meeting,
                bool callAppActive) {
    const double quiet = secondsBetween(lastSpeech, now);
    if (quiet < silence)
        return false;
    if (heardAnything) {
        if (!callAppActive || !meeting || now >= meeting->second)
            return true;
        return quiet >= std::max(silence, minimumQuiet);
    }
    QDateTime start = sessionStart;
    // A meeting that begins after the session restarts the count: session from 9:50, meeting at
    // 10:00, nothing heard, so no stop before 10:10.
    if (meeting && meeting->first > start)
        start = meeting->first;
    return secondsBetween(start, now) >= minimumQuiet;
}

} // namespace doduvadiv::SilenceRule
