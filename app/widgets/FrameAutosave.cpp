/*
 * Stores a window's geometry in AppSettings under a name and applies it again later; both calls
 * must use the same name to meet.
 */
#include "widgets/FrameAutosave.h"

#include "model/settings/AppSettings.h"

#include <QWidget>

namespace doduvadiv::app::FrameAutosave {

void save(const QWidget *window, const QString &name) { AppSettings::setWindowFrame(name, window->saveGeometry()); }

bool restore(QWidget *window, const QString &name) { return window->restoreGeometry(AppSettings::windowFrame(name)); }

} // namespace doduvadiv::app::FrameAutosave
