#pragma once

#include "model/settings/SupportAddresses.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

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

    // What the "Test" items let the user pick.
    enum class FileKind { PlainText, Audio };
    // Asks for one file of the kind; none when the user cancelled.
    using Picker = std::function<std::optional<QString>(FileKind kind)>;

    MenuContent() = delete;

    // Replaces the menu's items with the model's. Without a picker the
    // "Test" items bring the application forward and open a file dialog.
    static void fill(QMenu *menu, AppModel *model, Picker pick = {});
    // The standard open dialog for one file of the kind.
    static std::optional<QString> pickWithDialog(FileKind kind);
};

} // namespace doduvadiv::app
