/*
 * Paints a company as one clickable card and reacts to hover and tooltip events; the card has no
 * child widgets. paintEvent() only places a pixmap: picture() looks it up under cacheKey(), and
 * draw() runs when the cache has none. Hover is part of the key, so entering or leaving merely
 * flips m_hovered and asks for a repaint. Two free helpers, for initials and for the row of
 * overlapping faces, do part of the drawing.
 */
#include "screens/accounts/AccountCard.h"

#include "screens/accounts/AccountColors.h"
#include "screens/accounts/CompanyBadge.h"
#include "screens/accounts/RhythmStrip.h"

#include "model/accounts/AccountLook.h"

#include "base/Text.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/paint/PixmapCache.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace doduvadiv::app {

namespace {
// Each position builds on the one above, so changing one moves all that follow: the strip starts
// at 16 + 40 + 12 = 68, the people at 68 + 26 + 12 = 106, the divider at 138 and the footer at
// 151. These sums do not feed cardHeight, which has to leave room for them.
constexpr qreal pad = 16, badge = 40, stripTop = pad + badge + 12, stripHeight = 26;
constexpr qreal peopleTop = stripTop + stripHeight + 12, pileSize = 20;
constexpr qreal dividerTop = peopleTop + pileSize + 12, footerTop = dividerTop + 1 + 12;
} // namespace

QString initials(const QString &name) {
    QString out;
    // Takes at most the first two words. Empty parts are skipped, so doubled spaces do not use up
    // a place, and an empty name gives an empty string.
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 2))
        out += Text::prefix(word, 1).toUpper();
    return out;
}

void paintFacePile(QPainter &painter, QPointF topLeft, const QStringList &names, qreal size, int limit,
                   const QPalette &palette) {
    // Paired with restore() at the end, so the caller's pen, brush, font and hints survive.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(Fonts::system(size * 0.4, QFont::DemiBold));
    // Less than the diameter, so the circles overlap: at size 20 the step is 14.4, and each circle
    // covers 5.6 of the one before.
    const qreal step = size * 0.72;
    auto circle = [&](qreal x, const QString &text, const QColor &fill) {
        const QRectF r(x, topLeft.y(), size, size);
        // An outline in the background colour keeps overlapping circles apart. The pen then turns
        // white for the text, so it has to be set anew for each circle.
        painter.setPen(QPen(AccountColors::background(palette), 1.5));
        painter.setBrush(fill);
        painter.drawEllipse(r);
        painter.setPen(Qt::white);
        painter.drawText(r, Qt::AlignCenter, text);
    };
    // Six names with a limit of 4 give four faces and a fifth circle reading "+2", at 4 * 14.4 =
    // 57.6 from the left. With exactly four names there is no counter.
    const qsizetype shown = std::min<qsizetype>(names.size(), limit);
    for (qsizetype i = 0; i < shown; ++i)
        circle(topLeft.x() + qreal(i) * step, initials(names[i]), CompanyBadge::color(names[i]));
    if (names.size() > shown)
        circle(topLeft.x() + qreal(shown) * step, QStringLiteral("+%1").arg(names.size() - shown),
               HomeColors::color(HomeColor::Muted, palette));
    painter.restore();
}

AccountCard::AccountCard(Company company, std::shared_ptr<Clock> clock, QWidget *parent)
    : QAbstractButton(parent), m_company(std::move(company)), m_clock(std::move(clock)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // The name is only painted, not held in a label, so assistive tools need it set here.
    setAccessibleName(m_company.name());
}

QString AccountCard::statusText() const {
    return AccountLook::title(m_company.status(m_clock->now()));
}
QString AccountCard::countText() const {
    return AccountLook::meetingCount(m_company.meetingCount());
}
QString AccountCard::lastMetText() const {
    return QStringLiteral("Last met ") + AccountLook::age(m_company.lastMeeting, m_clock->now());
}
QString AccountCard::rhythmText() const {
    // Without a rhythm the text is empty, and the right side of the footer stays blank.
    return AccountLook::rhythm(m_company).value_or(QString());
}

// Used both for painting the strip and for the tooltip's hit test, so the two areas cannot drift
// apart.
QRectF AccountCard::stripRect() const {
    return QRectF(pad, stripTop, width() - 2 * pad, stripHeight);
}

QSize AccountCard::sizeHint() const {
    return QSize(300, cardHeight);
}
QSize AccountCard::minimumSizeHint() const {
    return QSize(minimumWidth, cardHeight);
}

// The division drops the seconds: 60 and 119 both give 1 and share a picture, while 120 gives a
// new one. The pixel ratio keeps separate pictures for screens of different scale, and the window
// colour tells light from dark.
PaintKey AccountCard::cacheKey() const {
    // What the picture depends on: the company, size, hover, appearance and
    // the minute (status and age follow the clock).
    return PaintKey("accountCard") << m_company.domain << size() << devicePixelRatioF() << m_hovered
                                   << palette().color(QPalette::Window) << m_clock->now().toSecsSinceEpoch() / 60;
}

QPixmap AccountCard::picture() const {
    // The transparent fill lets the parent show through outside the rounded corners.
    return PixmapCache::drawn(cacheKey(), size(), devicePixelRatioF(), Qt::transparent,
                              [this](QPainter &p) { draw(p); });
}

void AccountCard::prepare() const {
    // Called for its effect on the cache, so that a later paint with the same key finds its
    // picture ready; the pixmap itself is discarded.
    picture();
}

void AccountCard::paintEvent(QPaintEvent *) {
    // Moving cards (a sort, a search) repaints them: from the cache, when
    // nothing they show has changed.
    QPainter(this).drawPixmap(0, 0, picture());
}

void AccountCard::draw(QPainter &p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // Read once, so that the status pill and the weekly strip describe the same moment.
    const QDateTime now = m_clock->now();
    const auto status = m_company.status(now);
    const QColor statusColor = AccountColors::status(status, pal);
    const qreal w = width();

    // Card.
    QPainterPath card;
    // The half-pixel inset puts the 1-pixel outline on whole pixels; on the edge itself half of it
    // would be clipped and the rest blurred.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const QColor surface = AccountColors::surface(pal);
    p.fillPath(card, m_hovered ? AccountColors::faded(surface, 0.7) : surface);
    p.setPen(QPen(m_hovered ? AccountColors::faded(HomeColors::color(HomeColor::Accent, pal), 0.5)
                            : AccountColors::border(pal),
                  1));
    p.drawPath(card);

    // Header: badge, name and domain, status pill.
    CompanyBadge::paint(p, QRectF(pad, pad, badge, badge), m_company.domain);
    const QFont caption = Fonts::system(10, QFont::Medium);
    const QString status_ = AccountLook::title(status);
    const QFontMetricsF cm(caption);
    // The pill is sized from its text, with 8 pixels on either side, and placed from the right
    // edge, centred on the badge's height.
    const qreal pillW = cm.horizontalAdvance(status_) + 16, pillH = cm.height() + 6;
    const QRectF pill(w - pad - pillW, pad + (badge - pillH) / 2, pillW, pillH);
    QPainterPath capsule;
    capsule.addRoundedRect(pill, pillH / 2, pillH / 2);
    p.fillPath(capsule, AccountColors::faded(statusColor, 0.14));
    p.setFont(caption);
    p.setPen(statusColor);
    p.drawText(pill, Qt::AlignCenter, status_);

    // Name and domain get what the pill leaves over. On a card 300 wide with a 60-wide pill, the
    // pill starts at 224 and the text has 224 - 4 - 68 = 152. The max guards against a negative
    // width on narrow cards.
    const qreal textLeft = pad + badge + 12, textWidth = std::max<qreal>(0, pill.left() - 4 - textLeft);
    const QFont headline = Fonts::system(13, QFont::DemiBold);
    const QFont small = Fonts::system(10);
    p.setFont(headline);
    p.setPen(HomeColors::color(HomeColor::Strong, pal));
    const QFontMetricsF hm(headline), sm(small);
    // Centres the two lines and their 1-pixel gap on the badge: line heights of 16 and 12 give 16
    // + (40 - 29) / 2 = 21.5.
    const qreal nameTop = pad + (badge - hm.height() - 1 - sm.height()) / 2;
    p.drawText(QRectF(textLeft, nameTop, textWidth, hm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               hm.elidedText(m_company.name(), Qt::ElideRight, textWidth));
    p.setFont(small);
    const QColor muted = HomeColors::color(HomeColor::Muted, pal);
    p.setPen(muted);
    p.drawText(QRectF(textLeft, nameTop + hm.height() + 1, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sm.elidedText(m_company.domain, Qt::ElideRight, textWidth));

    // Rhythm.
    RhythmStrip::paint(p, stripRect(), m_company.weeklyCounts(weeks, now), statusColor, pal);

    // People and the number of meetings.
    QStringList names;
    // A person without a name appears under the e-mail address, which then also supplies the
    // initials and the colour.
    for (const auto &person : m_company.people)
        names.append(person.name.isEmpty() ? person.email : person.name);
    paintFacePile(p, QPointF(pad, peopleTop), names, pileSize, 4, pal);
    const QFont callout = Fonts::system(12);
    p.setFont(callout);
    p.setPen(HomeColors::color(HomeColor::Text, pal));
    p.drawText(QRectF(pad, peopleTop, w - 2 * pad, pileSize), Qt::AlignRight | Qt::AlignVCenter, countText());

    // Divider and footer.
    p.fillRect(QRectF(pad, dividerTop, w - 2 * pad, 1), AccountColors::border(pal));
    p.setFont(small);
    p.setPen(muted);
    // Both footer texts share this rectangle, one aligned left and one right; neither is elided.
    const QRectF footer(pad, footerTop, w - 2 * pad, sm.height());
    p.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, lastMetText());
    p.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, rhythmText());
}

void AccountCard::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    // The repaint asks for the hovered key, so draw() runs only if that look is not cached yet.
    update();
    QAbstractButton::enterEvent(event);
}

void AccountCard::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool AccountCard::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        // The card shows a tooltip for the strip alone. Elsewhere an open one is hidden, and
        // returning true keeps the base class from handling the event as well.
        auto *help = static_cast<QHelpEvent *>(event);
        if (stripRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), stripHelp, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractButton::event(event);
}

} // namespace doduvadiv::app
