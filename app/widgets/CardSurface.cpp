/*
 * Fills one card's ground on the caller's painter, whose antialiasing, pen and brush stay changed
 * afterwards because nothing here saves or restores them.
 */
#include "widgets/CardSurface.h"

#include "widgets/NamedColors.h"

#include <QPainter>

namespace doduvadiv::app {

void paintCardSurface(QPainter &painter, const QRectF &rect, const QPalette &palette) {
    painter.setRenderHint(QPainter::Antialiasing);
    QColor c = NamedColors::color(NamedColor::Label, palette);
    c.setAlphaF(0.04);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    painter.drawRoundedRect(rect, 10, 10);
}

} // namespace doduvadiv::app
