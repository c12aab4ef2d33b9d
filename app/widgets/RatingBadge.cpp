/*
 * Paints a hint's rating as a tinted capsule holding a symbol and a short label. setHint keeps
 * only the rating; label, symbol, colour and preferred size are derived from it whenever they are
 * asked for, so they cannot drift apart. The score and the reason live in the tooltip alone, which
 * is why that is refreshed even when the rating stays the same.
 */
#include "widgets/RatingBadge.h"

#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace doduvadiv::app {

namespace {
constexpr int badgeIconSize = 10;
}

RatingBadge::RatingBadge(const Hint &hint, QWidget *parent) : QWidget(parent) {
    setFont(TextStyles::caption2(QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setHint(hint);
}

// m_rated is false until the first call, so the constructor's hint goes through even when its
// rating equals the default ProbablyKnown; without the flag such a badge would never get its
// accessible name. The exchange stands left of the && so that it runs on every call.
void RatingBadge::setHint(const Hint &hint) {
    setToolTip(toolTipFor(hint));
    // A list row bound to another term of the same rating keeps its size and look.
    if (std::exchange(m_rated, true) && hint.rating() == m_rating)
        return;
    m_rating = hint.rating();
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString RatingBadge::toolTipFor(const Hint &hint) {
    return QStringLiteral("Unfamiliarity score ") + QString::number(hint.unfamiliarity) + QStringLiteral("/100 · ") +
           hint.reason;
}

QColor RatingBadge::color(Hint::Rating rating, const QPalette &palette) {
    switch (rating) {
    case Hint::Rating::LikelyNew: return NamedColors::color(NamedColor::Orange, palette);
    case Hint::Rating::MaybeNew: return NamedColors::color(NamedColor::Indigo, palette);
    case Hint::Rating::ProbablyKnown: break;
    }
    return NamedColors::color(NamedColor::SecondaryLabel, palette);
}

QString RatingBadge::symbol(Hint::Rating rating) {
    switch (rating) {
    case Hint::Rating::LikelyNew: return QStringLiteral("sparkle");
    case Hint::Rating::MaybeNew: return QStringLiteral("questionmark.circle");
    case Hint::Rating::ProbablyKnown: break;
    }
    return QStringLiteral("checkmark.circle");
}

QSize RatingBadge::sizeHint() const {
    // Left inset, icon, gap, text, right inset: a label 60 wide gives 7 + 10 + 3 + 60 + 7 = 87.
    // paint uses the same numbers, so change both together.
    return QSize(7 + badgeIconSize + 3 + fontMetrics().horizontalAdvance(text()) + 7, fontMetrics().height() + 6);
}

void RatingBadge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paint(p);
}

void RatingBadge::paint(QPainter &p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor band = color(m_rating, palette());
    QColor fill = band;
    fill.setAlphaF(0.14f);
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles.
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(capsule, fill);
    p.drawPixmap(7, (height() - badgeIconSize) / 2, Symbols::pixmap(symbol(m_rating), badgeIconSize, band, devicePixelRatioF()));
    p.setPen(band);
    p.drawText(rect().adjusted(7 + badgeIconSize + 3, 0, -7, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace doduvadiv::app
