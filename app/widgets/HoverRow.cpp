/*
 * Turns enter, leave and hide events into one hover flag and signals its changes.
 */
#include "widgets/HoverRow.h"

#include <QEvent>

namespace doduvadiv::app {

HoverRow::HoverRow(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

bool HoverRow::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::Enter:
        setHovered(true);
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        // A child under the pointer is still inside the row.
        setHovered(underMouse());
        break;
    // Clears the flag without waiting for a leave event.
    case QEvent::Hide:
        setHovered(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void HoverRow::setHovered(bool on) {
    // Entering can deliver both Enter and HoverEnter; the second changes nothing and emits
    // nothing.
    if (on == m_hovered)
        return;
    m_hovered = on;
    Q_EMIT rowHoveredChanged(on);
}

} // namespace doduvadiv::app
