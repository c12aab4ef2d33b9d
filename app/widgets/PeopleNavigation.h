#pragma once

#include <QString>

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// Opens a person from any window: the main window's People section, the
// person asked for, then the main window brought forward. The People page
// selects the person and clears its search.
void openPerson(AppModel &model, const QString &personID);

} // namespace doduvadiv::app
