#pragma once

#include "model/kit/KeyedRows.h"
#include "quiz/Quiz.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace doduvadiv {
class PracticeRound;
}

namespace doduvadiv::app {

class ScoreRing;
class PrepLabel;

// The texts of the practice blocks.
namespace PracticeTexts {
QString intro(qsizetype learning);
QString modeName(Quiz::Mode mode);
QString modeCaption(Quiz::Mode mode);
// "+3 lately" / "-2 lately"; empty for none or 0.
QString trend(const std::optional<qint64> &trend);
QString answersLine(const Quiz::Report &report);
QString explainFigure(qint64 explain, const std::optional<qint64> &match);
// A weak term's success rate: correct × 100 / attempts, 0 without attempts.
qint64 rate(const Quiz::WeakTerm &term);
QString weakDetail(const Quiz::WeakTerm &term);
QString historyButton(bool showingAll, qsizetype count);
} // namespace PracticeTexts

// The new-round block: what there is to learn, the mode, Start.
class NewRoundBlock : public QWidget {
    Q_OBJECT
public:
    explicit NewRoundBlock(PracticeRound &round, QWidget *parent = nullptr);
    QLabel *intro() const { return m_intro; }
    QLabel *caption() const { return m_caption; }
    QLabel *note() const { return m_note; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *modeButton(Quiz::Mode mode) const;
    void refresh();

private:
    PracticeRound &m_round;
    QLabel *m_intro;
    QButtonGroup *m_modes;
    QLabel *m_caption;
    QPushButton *m_start;
    QLabel *m_note;
};

// The overall score with its trend and the results per kind of question.
class OverviewBlock : public QWidget {
    Q_OBJECT
public:
    explicit OverviewBlock(QWidget *parent = nullptr);
    void setReport(const Quiz::Report &report);
    ScoreRing *ring() const { return m_ring; }
    PrepLabel *trend() const { return m_trend; }
    QLabel *answers() const { return m_answers; }
    // The figures' labels and values, in order.
    QStringList figures() const;

private:
    ScoreRing *m_ring;
    QLabel *m_trendMark;
    PrepLabel *m_trend;
    QLabel *m_answers;
    QWidget *m_figures;
    std::optional<Quiz::Report> m_report;
};

// The weak terms with "Practice these".
class WeakTermsBlock : public QWidget {
    Q_OBJECT
public:
    explicit WeakTermsBlock(PracticeRound &round, QWidget *parent = nullptr);
    void setWeak(const std::vector<Quiz::WeakTerm> &weak);
    QPushButton *practiceThese() const { return m_practice; }
    // Each row's rate, term and detail.
    QList<QStringList> rows() const;
    QList<PrepLabel *> rates() const;

private:
    PracticeRound &m_round;
    QPushButton *m_practice;
    QWidget *m_rows;
    std::vector<Quiz::WeakTerm> m_weak;
};

// The past rounds, newest first, from the history's list model.
class HistoryBlock : public QWidget {
    Q_OBJECT
public:
    HistoryBlock(PracticeRound &round, KeyedRows<Quiz::Round> *rounds, QWidget *parent = nullptr);
    QPushButton *moreButton() const { return m_more; }
    // Each listed row's date, mode, count and percent.
    QList<QStringList> rows() const;
    void refresh();

private:
    PracticeRound &m_round;
    QPointer<KeyedRows<Quiz::Round>> m_model;
    QWidget *m_rows;
    QPushButton *m_more;
};

// "Question n of N", "End practice" and the bar.
class ProgressBlock : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBlock(PracticeRound &round, QWidget *parent = nullptr);
    QLabel *text() const { return m_text; }
    QProgressBar *bar() const { return m_bar; }
    QPushButton *endButton() const { return m_end; }
    void refresh();

private:
    PracticeRound &m_round;
    QLabel *m_text;
    QPushButton *m_end;
    QProgressBar *m_bar;
};

} // namespace doduvadiv::app
