/*
 * Registers a factory for each of two main window sections; no page exists until its factory runs,
 * with the model and navigation passed in then.
 */
#include "GlossaryPeopleScreens.h"

#include "screens/glossary/GlossaryView.h"
#include "screens/people/PeopleView.h"
#include "window/MainView.h"

namespace doduvadiv::app {

void registerGlossaryPeopleScreens() {
    // Captures nothing, so the registration is tied to no model and serves later ones too.
    MainView::registerScreen(MainNavigation::Section::Glossary,
                             [](AppModel &model, MainNavigation &nav, QWidget *parent) -> QWidget * {
                                 return new GlossaryView(model, nav, parent);
                             });
    MainView::registerScreen(MainNavigation::Section::People,
                             [](AppModel &model, MainNavigation &nav, QWidget *parent) -> QWidget * {
                                 return new PeopleView(model, nav, parent);
                             });
}

} // namespace doduvadiv::app
