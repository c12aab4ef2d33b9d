#pragma once

#include <QString>

class QWidget;

namespace doduvadiv::app {

// A window's frame kept in the settings (AppSettings::windowFrame). Main thread.
namespace FrameAutosave {
void save(const QWidget *window, const QString &name);
// False when nothing usable was saved.
bool restore(QWidget *window, const QString &name);
} // namespace FrameAutosave

} // namespace doduvadiv::app
