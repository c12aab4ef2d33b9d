#include "ArtifactsScreens.h"

#include "screens/artifacts/ArchiveView.h"
#include "window/MainView.h"

namespace doduvadiv::app {

void registerArtifactsScreens() {
    // A new page each time the section shows: it starts with no search and
    // selects what the model asks for, or the newest artifact.
    MainView::registerScreen(MainNavigation::Section::Archive,
                             [](AppModel &model, MainNavigation &nav, QWidget *parent) -> QWidget * {
                                 return new ArchiveView(model, nav, parent);
                             });
}

} // namespace doduvadiv::app
