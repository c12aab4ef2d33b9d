#pragma once

#include <QString>

class QWidget;

namespace doduvadiv::app {

// A window's frame kept in the settings under "NSWindow Frame <name>" (the
// "NS" prefix keeps it machine-level in the workspace snapshots). Main thread.
namespace FrameAutosave {
QString key(const QString &name);
void save(const QWidget *window, const QString &name);
// False when nothing usable was saved.
bool restore(QWidget *window, const QString &name);
} // namespace FrameAutosave

} // namespace doduvadiv::app
