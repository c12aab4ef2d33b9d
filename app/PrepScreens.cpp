#include "PrepScreens.h"

#include "model/AppModel.h"
#include "model/glossary/GlossaryEntries.h"
#include "model/navigation/MainNavigation.h"
#include "screens/prep/QuizView.h"
#include "window/MainView.h"

namespace doduvadiv::app {

void registerPrepScreens() {
    // A new page each time the section shows, on the glossary of the selected space.
    MainView::registerScreen(MainNavigation::Section::Prep,
                             [](AppModel &model, MainNavigation &nav, QWidget *parent) -> QWidget * {
                                 auto *entries = new GlossaryEntries(
                                     {model.meetings(), model.data(), model.workspaceItems()}, nav.space());
                                 return new QuizView(model, entries, nav, parent);
                             });
}

} // namespace doduvadiv::app
