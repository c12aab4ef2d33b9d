#include "screens/prep/ScoreRing.h"

#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include "quiz/Quiz.h"

namespace doduvadiv::app {

ScoreRing::ScoreRing(int score, int size, QWidget *parent) : QWidget(parent), m_score(score), m_size(size) {
    setFixedSize(size, size);
    setScore(score);
}

void ScoreRing::setScore(int score) {
    m_score = score;
    setAccessibleName(text());
    update();
}

QColor ScoreRing::arcColor() const {
    return NamedColors::color(m_score < Quiz::passMark ? NamedColor::Orange : NamedColor::Green, palette());
}

void ScoreRing::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void ScoreRing::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal line = m_size / 9.0;
    const QRectF ring = QRectF(0, 0, m_size, m_size).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QColor track = NamedColors::color(NamedColor::Label, palette());
    track.setAlphaF(0.1f);
    p.setPen(QPen(track, line));
    p.drawEllipse(ring);
    // A round cap on an empty arc would still draw a dot; the stored score
    // may stray outside 0–100, the arc never does.
    const int filled = std::clamp(m_score, 0, 100);
    if (filled > 0) {
        p.setPen(QPen(arcColor(), line, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, 90 * 16, -360 * 16 * filled / 100);
    }
    // The system sans font has tabular digits already.
    p.setFont(Fonts::system(textSize(), QFont::DemiBold));
    p.setPen(NamedColors::color(NamedColor::Label, palette()));
    p.drawText(QRectF(0, 0, m_size, m_size), Qt::AlignCenter, text());
}

} // namespace doduvadiv::app
