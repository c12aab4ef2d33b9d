/*
 * Registers three factories and builds no widget itself: MainView gets the one for the settings
 * page, SettingsView the two for panel controls.
 */
#include "SettingsScreen.h"

#include "panel/AnswerModeToggle.h"
#include "panel/PillStylePicker.h"
#include "screens/settings/SettingsView.h"
#include "window/MainView.h"

namespace doduvadiv::app {

void registerSettingsScreen() {
    MainView::registerScreen(MainNavigation::Section::Settings,
                             [](AppModel &model, MainNavigation &, QWidget *parent) -> QWidget * {
                                 return new SettingsView(model, parent);
                             });
    // Set on the class rather than on a page, so it has to be registered before a page asks for a
    // picker.
    SettingsView::registerPillStylePicker([](std::function<void()> onChange, QWidget *parent) -> QWidget * {
        return new PillStylePicker(std::move(onChange), parent);
    });
    SettingsView::registerAnswerModeToggle(
        [](AppModel &model, QWidget *parent) -> QWidget * { return new AnswerModeToggle(&model, parent); });
}

} // namespace doduvadiv::app
