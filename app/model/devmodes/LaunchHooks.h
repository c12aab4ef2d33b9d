#pragma once

#include <QString>
#include <functional>

namespace doduvadiv {

class AppModel;

// What launch arguments start above the model (scenes, windows of their
// own), given by the application root; an absent hook does nothing.
struct LaunchHooks {
    // "--demo": seeds the demo data into the model, then shows the chosen scene.
    std::function<void(AppModel &model)> demo;
    // "--ui-check <folder>": the self-check, writing "ui-check.txt" into the folder.
    std::function<void(AppModel &model, const QString &folder)> uiCheck;
    // "--calendar-settings": the calendar settings in a check window of their own.
    std::function<void(AppModel &model)> calendarSettings;
};

} // namespace doduvadiv
