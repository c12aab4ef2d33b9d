/*
 * Fills the widget's rectangle with a rounded, translucent colour, looked up in the palette at
 * each paint, so no resolved colour is kept that a theme change could leave stale.
 */
#include "widgets/TintedBox.h"

#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {

TintedBox::TintedBox(NamedColor color, qreal alpha, qreal radius, QWidget *parent)
    : QWidget(parent), m_color(color), m_alpha(alpha), m_radius(radius) {}

void TintedBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = NamedColors::color(m_color, palette());
    fill.setAlphaF(float(m_alpha));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(path, fill);
}

} // namespace doduvadiv::app
