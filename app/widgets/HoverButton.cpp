/*
 * Draws an icon button whose opacity follows the nearest HoverRow above it. The row's signal
 * drives applyOpacity, and findRow renews the link when the surroundings may have changed.
 */
#include "widgets/HoverButton.h"

#include "widgets/HomeColors.h"
#include "widgets/HoverRow.h"
#include "widgets/Symbols.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

namespace doduvadiv::app {

HoverButton::HoverButton(const QString &symbol, const QString &help, QWidget *parent)
    : QToolButton(parent), m_symbol(symbol), m_effect(new QGraphicsOpacityEffect(this)) {
    setToolTip(help);
    setAccessibleName(help);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(14, 14));
    setGraphicsEffect(m_effect);
    applyIcon();
    findRow();
}

bool HoverButton::hovered() const { return !m_row || m_row->rowHovered(); }

qreal HoverButton::opacity() const { return m_effect->opacity(); }

bool HoverButton::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    // An ancestor moved into another row sends this button no ParentChange, so the row is looked
    // up again on show.
    case QEvent::Show:
        findRow();
        break;
    case QEvent::PaletteChange:
    // The icon is made in a palette colour, so it is built again here.
    case QEvent::EnabledChange:
        applyIcon();
        break;
    default:
        break;
    }
    return QToolButton::event(event);
}

void HoverButton::findRow() {
    HoverRow *row = nullptr;
    for (QWidget *w = parentWidget(); w && !row; w = w->parentWidget())
        row = qobject_cast<HoverRow *>(w);
    if (row != m_row) {
        // Drops the old row's connection, so two rows never drive one button.
        if (m_row)
            disconnect(m_row, nullptr, this, nullptr);
        m_row = row;
        if (row)
            connect(row, &HoverRow::rowHoveredChanged, this, &HoverButton::applyOpacity);
    }
    // Runs even with the same row, whose hover state may have changed.
    applyOpacity();
}

void HoverButton::applyIcon() {
    setIcon(Symbols::icon(m_symbol, HomeColors::color(HomeColor::Accent, palette())));
}

void HoverButton::applyOpacity() { m_effect->setOpacity(hovered() ? 1.0 : 0.0); }

} // namespace doduvadiv::app
