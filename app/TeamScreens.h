#pragma once

namespace doduvadiv::app {

// Puts the Team page into the main window's "team" section, with its sheets.
// Called once at start-up, before any main window is built.
void registerTeamScreens();

} // namespace doduvadiv::app
