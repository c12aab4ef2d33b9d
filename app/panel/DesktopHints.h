#pragma once

class QWidget;

namespace doduvadiv::app {

// What the X11 desktop needs told about our floating windows; nothing on
// other window systems. Main thread.
namespace DesktopHints {
// Puts the window on every virtual desktop (_NET_WM_DESKTOP 0xFFFFFFFF); call before showing.
void showOnAllDesktops(QWidget *window);
// Whether a compositing manager runs (translucent windows look right); false off X11.
bool compositing();
} // namespace DesktopHints

} // namespace doduvadiv::app
