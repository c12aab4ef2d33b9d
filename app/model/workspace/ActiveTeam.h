#pragma once

#include <QString>
#include <optional>

namespace doduvadiv {

// The team workspace every team feature works on: the one the user last
// opened while they still belong to it, else the first listed. Team state
// answers it; features that only need to know which team take this.
class ActiveTeam {
public:
    virtual ~ActiveTeam() = default;
    // None when signed out or without any team.
    virtual std::optional<QString> activeTeamID() const = 0;
    // The active team's name; empty without one.
    virtual QString activeTeamName() const = 0;
};

} // namespace doduvadiv
