/*
 * Paints a rounded card, fill first and outline over it, with colours taken from the palette at
 * paint time. A palette change therefore needs just a repaint.
 */
#include "widgets/HomeSurface.h"

#include "widgets/HomeColors.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {

HomeSurface::HomeSurface(qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius) {}

void HomeSurface::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke lies wholly inside: the outline is inset by half its width.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    p.fillPath(path, HomeColors::color(HomeColor::Surface, palette()));
    // A 100-point-wide card has its outline centred from 0.5 to 99.5, so the 1-point pen covers 0
    // to 100.
    p.setPen(QPen(HomeColors::color(HomeColor::Hairline, palette()), 1));
    p.drawPath(path);
}

void HomeSurface::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
