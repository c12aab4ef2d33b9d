#pragma once

#include "records/GlossaryEntry.h"

#include <vector>

namespace doduvadiv {

// The active team's glossary as entries for the hints and a meeting's
// context pack; the team glossary answers it. Main thread.
class TeamTerms {
public:
    virtual ~TeamTerms() = default;
    virtual std::vector<GlossaryEntry> teamTerms() const = 0;
};

} // namespace doduvadiv
