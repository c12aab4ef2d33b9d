#include "widgets/PeopleNavigation.h"

#include "model/AppModel.h"
#include "model/people/PeopleNotes.h"

namespace doduvadiv::app {

void openPerson(AppModel &model, const QString &personID) {
    // The request first: a People page made by the switch reads it when built.
    model.people()->setPersonFocus(personID);
    model.mainWindow().showPeople();
}

} // namespace doduvadiv::app
