#pragma once

#include "widgets/NamedColors.h"

#include <QWidget>

namespace doduvadiv::app {

// An answer score as a round badge: a ring filled in proportion to the score
// from the top (green from 75, orange from 60, red below) around the number
// over "/100"; read aloud as one element, the score out of 100. Main thread.
class ScoreBadge : public QWidget {
    Q_OBJECT
public:
    ScoreBadge(qint64 score, int size, QWidget *parent = nullptr);
    qint64 score() const { return m_score; }
    void setScore(qint64 score);
    static NamedColor colorFor(qint64 score);
    QColor ringColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_score;
    int m_size;
};

} // namespace doduvadiv::app
