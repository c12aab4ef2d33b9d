/*
 * Brings the main window to a person's page: it switches to the People section, leaves the id as a
 * focus request that PeopleView picks up, and shows the window.
 */
#include "screens/people/PeopleNavigation.h"

#include "model/AppModel.h"
#include "model/aftercall/PeopleNotes.h"
#include "window/MainWindowController.h"

namespace doduvadiv::app {

void openPerson(AppModel &model, const QString &personID) {
    if (auto *window = dynamic_cast<MainWindowController *>(&model.mainWindow()))
        window->navigation().setSection(MainNavigation::Section::People);
    model.people()->setPersonFocus(personID);
    model.mainWindow().show(std::nullopt);
}

} // namespace doduvadiv::app
