/*
 * Makes a bare top-level widget behave like a small window: it paints its own background and
 * outline, and hands moving and resizing to the window system. The content fills the whole window,
 * with the close button lying over it. The constructor decides once whether the background is
 * translucent, and paintEvent follows that attribute.
 */
#include "panel/PanelWindow.h"

#include "panel/DesktopHints.h"

#include "richtext/TextActionSheets.h"

#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWindow>

namespace doduvadiv::app {

PanelWindow::PanelWindow(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The panel is seldom the active window: its tooltips show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowTitle(QStringLiteral("Doduvadiv hints"));
    // Rounded corners need a compositor to show what lies behind them; without one the attribute
    // stays off and paintEvent draws a plain rectangle.
    if (DesktopHints::compositing())
        setAttribute(Qt::WA_TranslucentBackground);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setIcon(Symbols::icon(QStringLiteral("xmark"), NamedColors::color(NamedColor::SecondaryLabel)));
    m_close->setIconSize(QSize(10, 10));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setGeometry(10, 8, 18, 18);
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    // Fix and translate requests raised in the panel open their sheets here.
    new TextActionSheets(this, TextActions::Origin::Panel);
}

void PanelWindow::setContent(QWidget *content) {
    m_content = content;
    content->setParent(this);
    content->setGeometry(rect());
    // A child that joins later lies above its siblings, so the button has to be raised again or
    // the content would cover it.
    m_close->raise();
}

void PanelWindow::resizeEvent(QResizeEvent *) {
    if (m_content)
        m_content->setGeometry(rect());
}

Qt::Edges PanelWindow::edgesAt(const QPoint &pos) const {
    Qt::Edges edges;
    if (pos.x() < resizeMargin)
        edges |= Qt::LeftEdge;
    // The last column is width() - 1, hence >=: at width 300, x from 294 to 299 counts as the
    // right edge.
    if (pos.x() >= width() - resizeMargin)
        edges |= Qt::RightEdge;
    if (pos.y() < resizeMargin)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - resizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

void PanelWindow::mousePressEvent(QMouseEvent *event) {
    QWindow *handle = windowHandle();
    // Presses that a child widget accepts don't arrive here. The handle is null until the native
    // window exists, and both system calls below need it.
    if (event->button() != Qt::LeftButton || !handle)
        return;
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    // Near a corner two edges are set, and both are resized together.
    if (edges)
        handle->startSystemResize(edges);
    else
        handle->startSystemMove();
}

void PanelWindow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor background = palette().color(QPalette::Window);
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        background.setAlphaF(0.96f);
        QPainterPath shape;
        // Half a pixel in, so the 1-pixel outline isn't cut at the window's border.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(shape, background);
        p.setPen(QPen(QColor(128, 128, 128, 70), 1));
        p.drawPath(shape);
    } else {
        p.fillRect(rect(), background);
        p.setPen(QPen(QColor(128, 128, 128, 90), 1));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

} // namespace doduvadiv::app
