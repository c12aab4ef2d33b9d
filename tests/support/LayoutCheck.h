#pragma once

#include <QStringList>

class QWidget;

namespace doduvadiv::test {

// What a screen gets wrong at its present size: a child its layout placed over
// a sibling, a child that sticks out of its parent on any side, a label or
// button whose text is cut short at the side (an elided text ending in "…"
// counts as fitting) or at the bottom (a label lower than its lines). Visible
// widgets only, one line each, naming the widgets by class, object name and text.
QStringList layoutFaults(QWidget *root);

} // namespace doduvadiv::test
