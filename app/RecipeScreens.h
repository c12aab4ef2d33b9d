#pragma once

namespace doduvadiv::app {

// Puts the Recipes page into the main window's "recipes" section. Called
// once at start-up, before any main window is built.
void registerRecipeScreens();

} // namespace doduvadiv::app
