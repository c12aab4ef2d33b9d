#pragma once

#include <QString>

namespace doduvadiv {

// One final piece of live transcript handed to the hint engine.
struct TranscriptSegment {
    QString text;
    double time = 0; // seconds on the meeting's transcript clock

    bool operator==(const TranscriptSegment &) const = default;
};

} // namespace doduvadiv
