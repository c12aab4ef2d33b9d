/*
 * Tells clicks from window drags with a small state machine. A left press arms it, and either a
 * release fires the click callback or enough movement hands the window to the window system. Right
 * clicks take a separate path through buildMenu().
 */
#include "panel/ClickOrDrag.h"

#include <QContextMenuEvent>
#include <QLineF>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

namespace doduvadiv::app {

ClickOrDrag::ClickOrDrag(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
}

QMenu *ClickOrDrag::buildMenu(QWidget *parent) {
    const QList<Entry> entries = m_entries ? m_entries() : QList<Entry>();
    if (entries.isEmpty())
        return nullptr;
    auto *menu = new QMenu(parent);
    for (const Entry &entry : entries) {
        QAction *action = menu->addAction(entry.title);
        // The menu is the connection's context, so the callback goes when the menu does.
        connect(action, &QAction::triggered, menu, entry.action);
    }
    return menu;
}

void ClickOrDrag::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_state = State::Pressed;
    m_pressAt = event->globalPosition();
    event->accept();
}

void ClickOrDrag::mouseMoveEvent(QMouseEvent *event) {
    if (m_state != State::Pressed)
        return;
    // Measured from the press, so slow movement adds up.
    if (QLineF(m_pressAt, event->globalPosition()).length() > dragThreshold) {
        // Moving from (10, 10) to (12, 12) is about 2.8 px and still a click; (13, 14) is 5 px and
        // gets here. Leaving Pressed makes the move start once and keeps the release from
        // clicking.
        m_state = State::Dragging;
        ++m_drags;
        if (QWindow *handle = window()->windowHandle())
            handle->startSystemMove();
    }
}

void ClickOrDrag::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const State state = m_state;
    // Reset before the callback runs, so it finds the surface idle.
    m_state = State::Idle;
    if (state == State::Pressed && m_onClick)
        m_onClick();
}

void ClickOrDrag::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = buildMenu(this);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace doduvadiv::app
