#pragma once

namespace doduvadiv::app {

// Puts the Glossary and People pages into the main window's "glossary" and
// "people" sections. Called once at start-up, before any main window is built.
void registerGlossaryPeopleScreens();

} // namespace doduvadiv::app
