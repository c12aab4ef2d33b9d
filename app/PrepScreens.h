#pragma once

namespace doduvadiv::app {

// Puts the Prep page into the main window's "prep" section. Called once at
// start-up, before any main window is built.
void registerPrepScreens();

} // namespace doduvadiv::app
