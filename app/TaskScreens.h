#pragma once

namespace doduvadiv::app {

// Puts the Tasks page into the main window's "tasks" section and the space
// switcher into the sidebar. Called once at start-up, before any main window
// is built.
void registerTaskScreens();

} // namespace doduvadiv::app
