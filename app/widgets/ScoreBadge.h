#pragma once

#include <QWidget>

namespace doduvadiv::app {

// An answer score as a round badge: the number inside a ring filled in
// proportion to it (green from 75, orange from 60, red below), read aloud as
// the score out of 100. Main thread.
class ScoreBadge : public QWidget {
    Q_OBJECT
public:
    ScoreBadge(qint64 score, int size, QWidget *parent = nullptr);
    qint64 score() const { return m_score; }
    void setScore(qint64 score);
    QColor ringColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_score;
    int m_size;
};

} // namespace doduvadiv::app
