/*
 * Turns a left press and release inside the widget, or Space, Return or Enter while it has the
 * focus, into a clicked signal. The press handler stores whether the left button went down, and
 * the release handler uses that and clears it.
 */
#include "widgets/ClickArea.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace doduvadiv::app {

ClickArea::ClickArea(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void ClickArea::mousePressEvent(QMouseEvent *event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickArea::mouseReleaseEvent(QMouseEvent *event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}

void ClickArea::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    // Other keys go to the base class, which leaves them for a parent to handle.
    QWidget::keyPressEvent(event);
}

} // namespace doduvadiv::app
