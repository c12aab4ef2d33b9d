#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace doduvadiv {
class PracticeRound;
}

namespace doduvadiv::app {

class ScoreRing;
class PrepLabel;

// The end of a round: its score as a ring and a count, the readiness verdict
// of a prep round, the terms ready to be marked known and the ones to
// practise again, and what comes next. Drawn from the round on every change.
// Main thread.
class RoundSummary : public QWidget {
    Q_OBJECT
public:
    explicit RoundSummary(PracticeRound &round, QWidget *parent = nullptr);

    ScoreRing *ring() const { return m_ring; }
    QLabel *count() const { return m_count; }
    QWidget *verdictBox() const { return m_verdict; }
    QWidget *readyBlock() const { return m_ready; }
    QLabel *readyTerms() const { return m_readyTerms; }
    QPushButton *markThemKnown() const { return m_markAll; }
    QLabel *practiceAgainLine() const { return m_again; }
    QPushButton *doneButton() const { return m_done; }
    QPushButton *practiceAgainButton() const { return m_practiceAgain; }
    QPushButton *readBriefingButton() const { return m_readBriefing; }
    QPushButton *checkAgainButton() const { return m_checkAgain; }
    // The verdict's texts: its title, then a heading and a line per missed answer.
    QStringList verdictTexts() const;

    void refresh();

private:
    PracticeRound &m_round;
    ScoreRing *m_ring;
    QLabel *m_count;
    QWidget *m_verdict;
    QLabel *m_verdictMark;
    PrepLabel *m_verdictTitle;
    QWidget *m_missedBox;
    QWidget *m_missedLines;
    QWidget *m_ready;
    QLabel *m_readyTerms;
    QPushButton *m_markAll;
    QLabel *m_again;
    QPushButton *m_done;
    QPushButton *m_practiceAgain;
    QPushButton *m_readBriefing;
    QPushButton *m_checkAgain;
};

} // namespace doduvadiv::app
