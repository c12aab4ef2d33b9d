#pragma once

#include <QRect>
#include <functional>
#include <optional>

namespace doduvadiv::app {

// Where the desktop shows the application's tray icon, for the windows that
// float near it (the in-call panel, the pill) to keep clear of. The tray icon
// says where it is; nothing is known while no icon is docked. Main thread.
namespace TrayArea {

// The living tray icon's reporter; an empty function when it goes.
void setSource(std::function<QRect()> source);
// The icon's frame in screen coordinates, if one is docked.
std::optional<QRect> current();

} // namespace TrayArea

} // namespace doduvadiv::app
