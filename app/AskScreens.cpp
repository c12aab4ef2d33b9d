#include "AskScreens.h"

#include "screens/ask/ChatView.h"
#include "window/MainView.h"

namespace doduvadiv::app {

void registerAskScreens() {
    // The conversation is the model's; a new screen each visit keeps only what was typed there.
    MainView::registerScreen(MainNavigation::Section::Ask,
                             [](AppModel &model, MainNavigation &nav, QWidget *parent) -> QWidget * {
                                 return new ChatView(model, nav, parent);
                             });
}

} // namespace doduvadiv::app
