#pragma once

#include "model/team/TeamState.h"

class QLineEdit;

namespace doduvadiv {
class AppModel;
} // namespace doduvadiv

namespace doduvadiv::app {

// Runs one team change through the model and returns at once; its outcome
// reaches the model (and the problem row) also after the screen closed.
void runTeamChange(AppModel &model, TeamState::Change operation);
// The same, then empties `field` when the change left no problem: what was
// typed stays for another try after a failure.
void runTeamChangeClearing(AppModel &model, QLineEdit *field, TeamState::Change operation);

} // namespace doduvadiv::app
