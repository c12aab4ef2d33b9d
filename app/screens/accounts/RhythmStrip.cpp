/*
 * Draws a row of bars, one per count, on the widget or through the static paint() on another
 * painter. bars() works out the rectangles and paint() fills them, matching rectangle and count by
 * index.
 */
#include "screens/accounts/RhythmStrip.h"

#include "screens/accounts/AccountColors.h"

#include "model/accounts/AccountLook.h"

#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {

RhythmStrip::RhythmStrip(QList<int> counts, QColor color, QWidget *parent)
    : QWidget(parent), m_counts(std::move(counts)), m_color(std::move(color)) {}

void RhythmStrip::setCounts(QList<int> counts, QColor color) {
    m_counts = std::move(counts);
    m_color = std::move(color);
    update();
}

QList<QRectF> RhythmStrip::bars(const QList<int> &counts, const QRectF &rect) {
    QList<QRectF> out;
    if (counts.isEmpty())
        return out;
    const qsizetype n = counts.size();
    // Gaps come off first and the rest is shared equally: 8 counts in 200 leave 200 - 28 = 172, so
    // 21.5 each. A rectangle narrower than its gaps gives bars of width 0.
    const qreal width = std::max<qreal>(0, (rect.width() - gap * qreal(n - 1)) / qreal(n));
    const QList<double> heights = doduvadiv::AccountLook::barHeights(counts, rect.height());
    for (qsizetype i = 0; i < n; ++i) {
        const qreal h = heights[i];
        // QRectF's bottom() is the true lower edge, so taking the height off it stands the bar on
        // that edge.
        out.append(QRectF(rect.left() + qreal(i) * (width + gap), rect.bottom() - h, width, h));
    }
    return out;
}

void RhythmStrip::paint(QPainter &painter, const QRectF &rect, const QList<int> &counts, const QColor &color,
                        const QPalette &palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QList<QRectF> rects = bars(counts, rect);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        // An empty week is a plain line without rounded corners, in the palette's colour rather
        // than the strip's.
        if (counts[i] == 0) {
            painter.fillRect(rects[i], AccountColors::border(palette));
            continue;
        }
        QPainterPath path;
        path.addRoundedRect(rects[i], 2, 2);
        painter.fillPath(path, AccountColors::faded(color, 0.85));
    }
    painter.restore();
}

void RhythmStrip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_counts, m_color, palette());
}

} // namespace doduvadiv::app
