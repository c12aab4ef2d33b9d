#pragma once

class QToolButton;

namespace doduvadiv::app {

// Drops the small arrow the style draws in the corner of a button that opens
// a menu: on a text button it touches the text or the border, and the button
// already reads as one that opens something. Keeps any style sheet the button
// has. Main thread.
void hideMenuArrow(QToolButton *button);

} // namespace doduvadiv::app
