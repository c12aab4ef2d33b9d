/*
 * Paints the sidebar's rows and its small icon buttons by hand. Setters and hover events only
 * store a value and ask for a repaint; the paint methods then work out colours and positions from
 * those values and the current palette. A row does not select itself when clicked: MainView
 * changes the navigation and calls setSelected() in answer to its signal.
 */
#include "window/SidebarRow.h"

#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/SidebarColors.h"
#include "widgets/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {

namespace {
void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color) {
    // A row neither selected nor hovered passes a transparent colour, so no path is built for it.
    if (color.alpha() == 0)
        return;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}
} // namespace

SidebarRow::SidebarRow(MainNavigation::Section section, QWidget *parent) : QAbstractButton(parent), m_section(section) {
    // The section's raw value serves as the drawn title and as the name screen readers speak.
    setText(MainNavigation::rawValue(section));
    setAccessibleName(text());
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(rowHeight);
    setAttribute(Qt::WA_Hover);
    // A click leaves the keyboard focus in the current screen, where MainView::rebuildDetail()
    // looks for it to pass it on to the next one.
    setFocusPolicy(Qt::NoFocus);
}

void SidebarRow::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Screen readers hear the selected row as checked.
    setCheckable(selected);
    // Comes after setCheckable(), since a button that is not checkable ignores setChecked().
    // Painting goes by m_selected, not by the checked state.
    setChecked(selected);
    update();
}

void SidebarRow::setBadge(int badge) {
    if (badge == m_badge)
        return;
    m_badge = badge;
    update();
}

// The width is only a hint, as the list's layout stretches or narrows the row; the height is fixed
// in the constructor.
QSize SidebarRow::sizeHint() const { return {180, rowHeight}; }

void SidebarRow::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // Selection wins over hover, so a selected row looks the same under the pointer, here and in
    // the icon's colour.
    const QColor background = m_selected  ? SidebarColors::color(SidebarColor::Selected, pal)
                              : m_hovered ? SidebarColors::color(SidebarColor::Hover, pal)
                                          : QColor(Qt::transparent);
    fillRounded(painter, rect(), 6, background);

    const QColor iconColor = m_selected  ? HomeColors::color(HomeColor::Accent, pal)
                             : m_hovered ? HomeColors::color(HomeColor::Text, pal)
                                         : SidebarColors::color(SidebarColor::Icon, pal);
    const QColor titleColor = (m_selected || m_hovered) ? HomeColors::color(HomeColor::Strong, pal)
                                                        : SidebarColors::color(SidebarColor::Label, pal);
    qreal x = 8;
    const QPixmap icon = Symbols::pixmap(MainNavigation::symbol(m_section), 14, iconColor, devicePixelRatioF());
    if (!icon.isNull())
        painter.drawPixmap(QPointF(x + 3, (height() - 14) / 2.0), icon);
    // The 14-pixel icon sits in a 20-pixel box with 3 to each side: it spans 11 to 25, and the
    // title starts at 8 + 20 + 8 = 36.
    x += 20 + 8;

    // The right edge left for the title, moved inwards when a badge is drawn. In a row 190 wide
    // with digits 14 wide, it starts at 182, the capsule spans 156 to 182, and the title must end
    // at 148.
    qreal right = width() - 8;
    if (m_badge >= 1) {
        QFont font = Fonts::system(11, QFont::DemiBold);
        font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
        const QString digits = QString::number(m_badge);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(digits);
        const QRectF capsule(right - textWidth - 12, (height() - 16) / 2.0, textWidth + 12, 16);
        QColor fill = HomeColors::color(HomeColor::Accent, pal);
        fill.setAlphaF(0.28);
        // A radius of 8 on a height of 16 gives fully round ends.
        fillRounded(painter, capsule, 8, fill);
        painter.setFont(font);
        painter.setPen(HomeColors::color(HomeColor::Strong, pal));
        painter.drawText(capsule, Qt::AlignCenter, digits);
        right = capsule.left() - 8;
    }
    // Set before the title is shortened below, because the painter's metrics must be those of the
    // weight actually drawn.
    painter.setFont(Fonts::system(13, m_selected ? QFont::Medium : QFont::Normal));
    painter.setPen(titleColor);
    // In a very narrow row the badge can pass the title's start; the width then stops at zero
    // instead of going negative.
    const QRectF titleRect(x, 0, qMax<qreal>(0, right - x), height());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(titleRect.width())));
}

// The button has no text, so its tooltip doubles as the accessible name. The symbol is kept by
// name because its pixmap is tinted anew at each paint.
SidebarGhostButton::SidebarGhostButton(const QString &symbol, const QString &toolTip, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol) {
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setFixedSize(28, 28);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void SidebarGhostButton::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarGhostButton::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarGhostButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // Pressed wins over hover, so the button darkens or lightens to the selected colour while held
    // down.
    const QColor background = isDown()    ? SidebarColors::color(SidebarColor::Selected, pal)
                              : m_hovered ? SidebarColors::color(SidebarColor::Hover, pal)
                                          : QColor(Qt::transparent);
    fillRounded(painter, rect(), 6, background);
    const QColor tint = HomeColors::color(m_hovered ? HomeColor::Strong : HomeColor::Muted, pal);
    const QPixmap icon = Symbols::pixmap(m_symbol, 14, tint, devicePixelRatioF());
    // Centred in the fixed 28-pixel square: (28 - 14) / 2 = 7 on each side. A null pixmap leaves
    // just the background.
    if (!icon.isNull())
        painter.drawPixmap(QPointF((width() - 14) / 2.0, (height() - 14) / 2.0), icon);
}

} // namespace doduvadiv::app
