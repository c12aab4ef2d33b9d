#pragma once

#include "records/AnswerScore.h"
#include "widgets/NamedColors.h"

#include <QWidget>

namespace doduvadiv::app {

// The overall score of the user's answers in a meeting: the score badge, the
// title with a rating or interview-outlook pill, the summary and what to
// improve, on a ground tinted in the score's colour. Main thread.
class ScoreCard : public QWidget {
    Q_OBJECT
public:
    explicit ScoreCard(const AnswerScore &score, QWidget *parent = nullptr);

    // The pill's text and colour: the outlook when there is one, else the rating.
    static QString pillText(const AnswerScore &score);
    static NamedColor pillColor(const AnswerScore &score);
    static QWidget *pill(const QString &text, NamedColor color, QWidget *parent);

    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnswerScore m_score;
};

} // namespace doduvadiv::app
