#pragma once

#include "model/settings/SupportAddresses.h"

#include <QPointer>
#include <QUrl>

class QMenu;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// The tray menu of one app model: status line, start or stop, the windows,
// the two everyday switches, version, feedback and quit. Filled afresh from
// the model each time. No item has a shortcut. Main thread.
class MenuContent {
public:
    static inline const QString supportAddress = SupportAddresses::email;

    MenuContent() = delete;

    // Replaces the menu's items with the model's.
    static void fill(QMenu *menu, AppModel *model);
};

} // namespace doduvadiv::app
