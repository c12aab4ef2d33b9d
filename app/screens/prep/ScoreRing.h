#pragma once

#include <QWidget>

namespace doduvadiv::app {

// A percentage as a ring filled clockwise from the top, orange below the
// pass mark and green from it, with the number and "%" in the middle. Holds
// nothing but its two values; main thread.
class ScoreRing : public QWidget {
    Q_OBJECT
public:
    ScoreRing(int score, int size, QWidget *parent = nullptr);

    int score() const { return m_score; }
    void setScore(int score);
    QString text() const { return QString::number(m_score) + QLatin1Char('%'); }
    QColor arcColor() const;
    // The size of the number: the ring's size / 3.6, smaller where the text
    // would otherwise reach the ring ("100%" in a small ring).
    qreal textSize() const;
    // Where the number may be drawn: the largest text box inside the ring's
    // inner edge keeps this width-to-height shape.
    qreal innerRadius() const { return m_size / 2.0 - m_size / 9.0; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int m_score;
    int m_size;
};

} // namespace doduvadiv::app
