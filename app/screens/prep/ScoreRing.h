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
    // The point size of the number: the ring's size / 3.6.
    qreal textSize() const { return m_size / 3.6; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int m_score;
    int m_size;
};

} // namespace doduvadiv::app
