#pragma once

#include <QDateTime>
#include <optional>
#include <utility>

namespace doduvadiv {

// Decides during a meeting whether it has gone quiet long enough to stop.
namespace SilenceRule {

// A quiet stretch inside a scheduled meeting, and a session that never heard
// anything, both need this long.
inline constexpr double minimumQuiet = 600;

// `silence` is the allowed silence in seconds; `meeting` the (start, end) of
// the calendar meeting the session belongs to, if any.
bool shouldStop(const QDateTime &now, const QDateTime &lastSpeech, const QDateTime &sessionStart, double silence,
                bool heardAnything, const std::optional<std::pair<QDateTime, QDateTime>> &meeting,
                bool callAppActive);

} // namespace SilenceRule
} // namespace doduvadiv
