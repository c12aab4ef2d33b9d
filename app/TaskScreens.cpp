#include "TaskScreens.h"

#include "screens/spaces/SpaceSwitcher.h"
#include "screens/tasks/TasksView.h"
#include "window/MainView.h"

namespace doduvadiv::app {

void registerTaskScreens() {
    // A new page each time the section shows: the filter and the add line start afresh.
    MainView::registerScreen(MainNavigation::Section::Tasks,
                             [](AppModel &model, MainNavigation &nav, QWidget *parent) -> QWidget * {
                                 return new TasksView(model, nav, parent);
                             });
    MainView::registerSpaceSwitcher([](AppModel &model, MainNavigation &nav, QWidget *parent) -> QWidget * {
        return new SpaceSwitcher(model, nav, parent);
    });
}

} // namespace doduvadiv::app
