/*
 * Supplies small pieces of interface: tint colours, a faintly tinted rounded box, menu text and
 * two label builders. The icon-and-text label builds its text half with the plain one and shows
 * both halves in one colour. Widgets are created under the parent passed in, which then owns them.
 */
#include "widgets/MeetingParts.h"

#include "model/AppModel.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

namespace doduvadiv::app::MeetingParts {

QColor tint(MeetingRules::Tint tint, const QPalette &palette) {
    using T = MeetingRules::Tint;
    switch (tint) {
    case T::Orange:
        return NamedColors::color(NamedColor::Orange, palette);
    case T::Indigo:
        return NamedColors::color(NamedColor::Indigo, palette);
    case T::Blue:
        return NamedColors::color(NamedColor::Blue, palette);
    case T::Green:
        return NamedColors::color(NamedColor::Green, palette);
    case T::Purple:
        return NamedColors::color(NamedColor::Purple, palette);
    case T::Gray:
        return QColor(142, 142, 147);
    case T::Teal:
        return NamedColors::color(NamedColor::Teal, palette);
    case T::Secondary:
        return NamedColors::color(NamedColor::SecondaryLabel, palette);
    }
    // A value that matches no case gives an invalid QColor.
    return {};
}

void TintedBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = NamedColors::color(NamedColor::Accent, palette());
    c.setAlphaF(0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

// Menus take a single & as the mark of a shortcut letter, so "Q&A" becomes "Q&&A" and shows as
// "Q&A". Apply it once only, since a second pass doubles them again.
QString menuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QLabel *plain(const QString &text, const QFont &font, QWidget *parent) {
    auto *l = new QLabel(parent);
    // Without this QLabel guesses the format, and text that looks like HTML would be rendered as
    // markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setText(text);
    return l;
}

QWidget *label(const QString &symbol, const QString &text, std::optional<QColor> color, const QFont &font,
               QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QColor c = color.value_or(NamedColors::color(NamedColor::SecondaryLabel, w->palette()));
    auto *icon = new QLabel(w);
    const int size = QFontMetrics(font).height() - 2;
    // The colour and pixel ratio are fixed into the pixmap here, so a later palette change does
    // not recolour it.
    icon->setPixmap(Symbols::pixmap(symbol, size, c, w->devicePixelRatioF()));
    icon->setObjectName(QStringLiteral("icon"));
    QLabel *t = plain(text, font, w);
    t->setObjectName(QStringLiteral("text"));
    QPalette p = t->palette();
    p.setColor(QPalette::WindowText, c);
    t->setPalette(p);
    row->addWidget(icon);
    row->addWidget(t);
    // Given more room than it needs (a column's width), the pair stays at the left.
    row->addStretch(1);
    return w;
}

} // namespace doduvadiv::app::MeetingParts
