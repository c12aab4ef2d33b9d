/*
 * Draws push buttons with a thin outline and a faint fill, and sizes them to match. apply() puts
 * one shared style object on a button along with the font and attributes the drawing relies on; Qt
 * then asks that object for the size and the painting. Elements other than push buttons go to the
 * proxied base style.
 */
#include "widgets/GhostButtonStyle.h"

#include "widgets/HomeColors.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>

namespace doduvadiv::app {

namespace {
constexpr int padX = 9;
constexpr int padY = 4;
constexpr qreal radius = 6;
} // namespace

GhostButtonStyle::GhostButtonStyle() = default;

void GhostButtonStyle::apply(QPushButton *button) {
    static GhostButtonStyle *shared = new GhostButtonStyle; // lives as long as the process
    // setStyle() does not take ownership, so many buttons can share the object and deleting one of
    // them leaves it alive.
    button->setStyle(shared);
    button->setFont(TextStyles::caption(QFont::Medium));
    // Makes Qt repaint the button when the pointer enters or leaves, which the hover fill depends
    // on.
    button->setAttribute(Qt::WA_Hover);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
}

// Pressed comes before hovered: both together give 0.12, not 0.18. A disabled button under the
// pointer gets no fill unless it is also pressed.
qreal GhostButtonStyle::fillOpacity(bool pressed, bool hovered, bool enabled) {
    if (pressed)
        return 0.12;
    return hovered && enabled ? 0.06 : 0;
}

void GhostButtonStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const {
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    // State_On is set for a checked button, which therefore keeps the pressed fill.
    const bool pressed = option->state & (State_Sunken | State_On);
    const bool hovered = option->state & State_MouseOver;
    const QPalette &pal = option->palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Multiplies with the alpha of each colour drawn below: a disabled but checked button has its
    // fill at 0.6 × 0.12 = 0.072.
    painter->setOpacity(enabled ? 1.0 : 0.6);
    QPainterPath path;
    path.addRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    QColor fill = NamedColors::color(NamedColor::Label, pal);
    fill.setAlphaF(float(fillOpacity(pressed, hovered, enabled)));
    painter->fillPath(path, fill);
    painter->setPen(QPen(HomeColors::color(HomeColor::Border, pal), 1));
    painter->drawPath(path);
    painter->setPen(enabled ? NamedColors::color(NamedColor::Label, pal) : HomeColors::color(HomeColor::Muted, pal));
    painter->setFont(widget ? widget->font() : painter->font());
    painter->drawText(option->rect, Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
    painter->restore();
}

QSize GhostButtonStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                         const QWidget *widget) const {
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (type != CT_PushButton || !button)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // The size comes from the text alone and the passed contents size is not used: a text 50 wide
    // in a font 14 high gives 50 + 18 = 68 by 14 + 8 = 22.
    const QFontMetrics fm = widget ? widget->fontMetrics() : option->fontMetrics;
    return {fm.horizontalAdvance(button->text) + 2 * padX, fm.height() + 2 * padY};
}

} // namespace doduvadiv::app
