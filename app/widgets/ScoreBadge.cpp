/*
 * Keeps a score from 0 to 100 and paints it as a ring around a number. setScore feeds both the
 * accessible name and the next paint, while colorFor alone decides the ring's colour. Line width
 * and fonts are fractions of the fixed side, so the badge scales as a whole.
 */
#include "widgets/ScoreBadge.h"

#include "widgets/Fonts.h"

#include <QPainter>
#include <algorithm>

namespace doduvadiv::app {

ScoreBadge::ScoreBadge(qint64 score, int size, QWidget *parent) : QWidget(parent), m_score(0), m_size(size) {
    setFixedSize(size, size);
    setScore(score);
}

void ScoreBadge::setScore(qint64 score) {
    m_score = std::clamp<qint64>(score, 0, 100);
    setAccessibleName(tr("Answer score %1 out of 100").arg(m_score));
    update();
}

NamedColor ScoreBadge::colorFor(qint64 score) {
    return score >= 75 ? NamedColor::Green : score >= 60 ? NamedColor::Orange : NamedColor::Red;
}

QColor ScoreBadge::ringColor() const { return NamedColors::color(colorFor(m_score), palette()); }

void ScoreBadge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal line = 0.09 * m_size;
    // The pen straddles its path, so the ring is inset by half a line: at size 100 the line is 9
    // and the inset 4.5.
    const QRectF ring = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QColor track = ringColor();
    track.setAlphaF(0.18f);
    p.setPen(QPen(track, line));
    p.drawEllipse(ring);
    // A round cap on an empty arc would still draw a dot.
    if (m_score > 0) {
        p.setPen(QPen(ringColor(), line, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree, starting at twelve o'clock; negative runs
        // clockwise. A score of 75 gives -4320, which is 270 degrees.
        p.drawArc(ring, 90 * 16, -int(360 * 16 * m_score / 100));
    }

    const QFont number = Fonts::system(0.34 * m_size, QFont::Bold);
    const QFont out = Fonts::system(0.16 * m_size);
    const QFontMetricsF nm(number);
    const QFontMetricsF om(out);
    // The two lines overlap by 2 points, centred together.
    const qreal total = nm.height() + om.height() - 2;
    const qreal top = (height() - total) / 2;
    p.setFont(number);
    p.setPen(NamedColors::color(NamedColor::Label, palette()));
    p.drawText(QRectF(0, top, width(), nm.height()), Qt::AlignCenter, QString::number(m_score));
    p.setFont(out);
    p.setPen(NamedColors::color(NamedColor::SecondaryLabel, palette()));
    p.drawText(QRectF(0, top + nm.height() - 2, width(), om.height()), Qt::AlignCenter, QStringLiteral("/100"));
}

} // namespace doduvadiv::app
