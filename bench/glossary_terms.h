#pragma once

// The glossary benchmarks' terms: the corpus's meetings re-hinted so that
// every one of `count` terms comes up in a few meetings.

#include "records/MeetingRecord.h"

#include "base/JSON.h"

#include <cstddef>
#include <vector>

namespace doduvadiv::bench {

constexpr int glossaryTermCount = 3000;

// The `index`th meeting's four hints, in place of its own.
inline void rehint(MeetingRecord &meeting, std::size_t index, int count = glossaryTermCount) {
    meeting.hints.clear();
    for (int h = 0; h < 4; ++h) {
        Hint hint;
        hint.id = JSON::newUUID();
        const int n = int((index * 4 + std::size_t(h)) % std::size_t(count));
        hint.term = QStringLiteral("Term %1").arg(n, 4, 10, QLatin1Char('0'));
        hint.explanation = QStringLiteral("What term %1 means for the launch and the pricing.").arg(n);
        hint.unfamiliarity = 50 + n % 50;
        meeting.hints.push_back(hint);
    }
}

} // namespace doduvadiv::bench
