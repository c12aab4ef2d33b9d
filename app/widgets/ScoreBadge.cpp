#include "widgets/ScoreBadge.h"

#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"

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

QColor ScoreBadge::ringColor() const {
    const NamedColor c = m_score >= 75 ? NamedColor::Green : m_score >= 60 ? NamedColor::Orange : NamedColor::Red;
    return NamedColors::color(c, palette());
}

void ScoreBadge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal line = std::max<qreal>(2, m_size / 12.0);
    const QRectF ring = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QColor track = ringColor();
    track.setAlphaF(0.2f);
    p.setPen(QPen(track, line));
    p.drawEllipse(ring);
    p.setPen(QPen(ringColor(), line, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 90 * 16, -int(360 * 16 * m_score / 100));
    p.setPen(NamedColors::color(NamedColor::Label, palette()));
    p.setFont(Fonts::system(m_size * 0.36, QFont::DemiBold));
    p.drawText(rect(), Qt::AlignCenter, QString::number(m_score));
}

} // namespace doduvadiv::app
