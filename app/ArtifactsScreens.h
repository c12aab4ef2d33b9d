#pragma once

namespace doduvadiv::app {

// Puts the Artifacts page into the main window's "archive" section, with
// canvas pages in the web engine.
// Called once at start-up, before any main window is built.
void registerArtifactsScreens();

} // namespace doduvadiv::app
