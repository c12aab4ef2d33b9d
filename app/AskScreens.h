#pragma once

namespace doduvadiv::app {

// Puts the Ask chat into the main window's "ask" section.
// Called once at start-up, before any main window is built.
void registerAskScreens();

} // namespace doduvadiv::app
