/*
 * Draws a three-quarter arc that a timer turns step by step, running only between the show and
 * hide events.
 */
#include "widgets/BusyIndicator.h"

#include "widgets/NamedColors.h"

#include <QPainter>
#include <QTimer>

namespace doduvadiv::app {

BusyIndicator::BusyIndicator(int size, QWidget *parent) : QWidget(parent), m_timer(new QTimer(this)) {
    setFixedSize(size, size);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void BusyIndicator::showEvent(QShowEvent *) { m_timer->start(); }
void BusyIndicator::hideEvent(QHideEvent *) { m_timer->stop(); }

void BusyIndicator::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(NamedColors::color(NamedColor::SecondaryLabel, palette()), 1.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Qt counts angles in sixteenths of a degree, positive being counterclockwise. Each step turns
    // 30 degrees clockwise, so 12 steps of 80 ms make a turn in about a second.
    p.drawArc(r, -m_step * 30 * 16, 270 * 16);
}

} // namespace doduvadiv::app
