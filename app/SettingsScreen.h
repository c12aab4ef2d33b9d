#pragma once

namespace doduvadiv::app {

// Puts the settings screen into the main window's "settings" section and
// hands it the panel's views it shows (the pill style picker, the answer-mode
// toggle). Called once at start-up, before any main window is built.
void registerSettingsScreen();

} // namespace doduvadiv::app
