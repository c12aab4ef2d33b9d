#pragma once

class QWidget;
class QWindow;

namespace doduvadiv::app {

// What the X11 desktop needs told about our floating windows, and the
// keyboard's one-time work done ahead; nothing on other window systems.
// Main thread.
namespace DesktopHints {
// Puts the window on every virtual desktop (_NET_WM_DESKTOP 0xFFFFFFFF); call before showing.
void showOnAllDesktops(QWidget *window);
// Whether a compositing manager runs (translucent windows look right); false off X11.
bool compositing();
// Sends `window` one key press without a key (no symbol, no text) at the
// time of its user's last input, through the X server as a key comes: Qt
// reads the keyboard's compose table at the first key press a text field
// gets (3-4 ms of the GUI thread), so a field given the focus has it read
// now rather than at the user's first key. No widget acts on such a key.
// Whether it was sent: not before the window's user gave it input.
bool pressNoKey(QWindow *window);
} // namespace DesktopHints

} // namespace doduvadiv::app
