/*
 * Gives a button that holds a layout its size and its hover highlight. The enter and leave events
 * set m_hovered and ask for a repaint, and paintEvent() fills the background while highlighted()
 * holds.
 */
#include "screens/accounts/RowHoverStyle.h"

#include "screens/accounts/AccountColors.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {

RowHoverStyle::RowHoverStyle(QWidget *parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

QSize RowHoverStyle::sizeHint() const {
    // The size comes from the content laid out inside; the button's own hint serves until there is
    // a layout.
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}
QSize RowHoverStyle::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QAbstractButton::minimumSizeHint();
}

void RowHoverStyle::paintEvent(QPaintEvent *) {
    // Nothing is drawn at rest, so the parent's background shows through.
    if (!highlighted())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, AccountColors::surface(palette()));
}

void RowHoverStyle::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RowHoverStyle::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace doduvadiv::app
