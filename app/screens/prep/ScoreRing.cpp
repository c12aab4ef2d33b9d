#include "screens/prep/ScoreRing.h"

#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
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

qreal ScoreRing::textSize() const {
    const qreal nominal = m_size / 3.6;
    const QFontMetricsF metrics(Fonts::system(nominal, QFont::DemiBold));
    const qreal w = metrics.horizontalAdvance(text()), h = metrics.capHeight();
    // The text's box, corners included, within the inner circle, with a
    // hair of air; the box scales with the font.
    const qreal reach = std::hypot(w / 2, h / 2);
    const qreal room = innerRadius() - 1;
    return reach <= room || reach <= 0 ? nominal : nominal * room / reach;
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
    const QFont font = Fonts::system(textSize(), QFont::DemiBold);
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(NamedColors::color(NamedColor::Label, palette()));
    // Centred on the digits themselves, not on the line's ascent and descent.
    p.drawText(QPointF((m_size - metrics.horizontalAdvance(text())) / 2, (m_size + metrics.capHeight()) / 2), text());
}

} // namespace doduvadiv::app
