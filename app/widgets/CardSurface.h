#pragma once

#include <QPalette>
#include <QRectF>

class QPainter;

namespace doduvadiv::app {

// The meeting screens' card ground: a 10-point rounded rectangle in the
// primary text colour at 4 % opacity.
void paintCardSurface(QPainter &painter, const QRectF &rect, const QPalette &palette);

} // namespace doduvadiv::app
