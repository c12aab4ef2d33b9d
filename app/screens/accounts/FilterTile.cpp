/*
 * Draws a clickable tile with a coloured dot, a title and a count, and reports the sizes it wants.
 * The setters store a value and ask for a repaint, and paintEvent() draws from what is stored. The
 * distances from the edges are written out in sizeHint(), shownTitle() and paintEvent() alike, so
 * they must change together.
 */
#include "screens/accounts/FilterTile.h"

#include "screens/accounts/AccountColors.h"

#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"

#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {

namespace {
QFont countFont() {
    return Fonts::system(17, QFont::DemiBold);
}
} // namespace

FilterTile::FilterTile(QString title, QColor color, QWidget *parent)
    : QAbstractButton(parent), m_title(std::move(title)), m_color(std::move(color)) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FilterTile::setCount(int count) {
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void FilterTile::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize FilterTile::sizeHint() const {
    const QFontMetrics title(Fonts::system(13)), count(countFont());
    // Margin 14, dot 8, gap 10, title, gap 16, count, margin 14: a title 60 wide and a count 20
    // wide ask for 142.
    return QSize(14 + 8 + 10 + title.horizontalAdvance(m_title) + 16 +
                     count.horizontalAdvance(QString::number(m_count)) + 14,
                 std::max(title.height(), count.height()) + 20);
}

QSize FilterTile::minimumSizeHint() const {
    // Narrower than the hint on purpose of layout: below the hint the title is elided while the
    // count stays whole.
    return QSize(80, sizeHint().height());
}

QString FilterTile::shownTitle() const {
    // The same room as in paintEvent(): the title starts at 32 and stops 8 short of the count. At
    // 142 wide with a count of 20 that leaves 68, enough for a title of 60; a very narrow tile
    // gives 0, not a negative width.
    const int countWidth = QFontMetrics(countFont()).horizontalAdvance(QString::number(m_count));
    return QFontMetrics(Fonts::system(13)).elidedText(m_title, Qt::ElideRight, std::max(0, width() - 14 - countWidth - 8 - 32));
}

void FilterTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    QPainterPath shape;
    // Half a pixel in on each side, so the 1-wide outline lies wholly inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(shape, m_selected ? AccountColors::faded(m_color, 0.14) : AccountColors::surface(pal));
    p.setPen(QPen(m_selected ? AccountColors::faded(m_color, 0.6) : AccountColors::border(pal), 1));
    p.drawPath(shape);

    const qreal mid = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(QRectF(14, mid - 4, 8, 8));
    // The title gives way to the count: elided short of it (whole in the accessible name).
    const QString count = QString::number(m_count);
    const int countWidth = QFontMetrics(countFont()).horizontalAdvance(count);
    const QFont titleFont = Fonts::system(13);
    const int room = std::max(0, width() - 14 - countWidth - 8 - 32);
    const QString title = QFontMetrics(titleFont).elidedText(m_title, Qt::ElideRight, room);
    p.setFont(titleFont);
    p.setPen(HomeColors::color(HomeColor::Text, pal));
    p.drawText(QRectF(32, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(countFont());
    p.setPen(HomeColors::color(HomeColor::Strong, pal));
    p.drawText(QRectF(0, 0, width() - 14, height()), Qt::AlignRight | Qt::AlignVCenter, count);
}

} // namespace doduvadiv::app
