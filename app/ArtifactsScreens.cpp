#include "ArtifactsScreens.h"

#include "canvas/CanvasView.h"
#include "screens/artifacts/ArchiveDetail.h"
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
    // Canvas pages run in the web engine, which the screens reach only through this.
    ArchiveDetail::registerCanvasPane([](AppModel &model, QWidget *parent) -> CanvasPane * {
        return new CanvasView(model.sharedLog(), parent);
    });
}

} // namespace doduvadiv::app
