#pragma once

#include "screens/prep/PrepParts.h"

#include "quiz/Quiz.h"

#include <QList>
#include <QPointer>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QVBoxLayout;

namespace doduvadiv {
class PracticeRound;
}

namespace doduvadiv::app {

class BusyIndicator;
class ScoreRing;

// One question of a round: its header and title, the options or the answer
// field with Check and "I don't know", and once answered the verdict, the
// meaning, the known-term offer and Next. Built for one question and
// dropped with it, so each question gets a fresh field. Main thread.
class QuestionCard : public PrepPanel {
    Q_OBJECT
public:
    QuestionCard(PracticeRound &round, const Quiz::Question &question, QWidget *parent = nullptr);

    const Quiz::Question &question() const { return m_question; }
    QLabel *header() const { return m_header; }
    QLabel *title() const { return m_title; }
    const QList<QAbstractButton *> &options() const { return m_options; }
    QPlainTextEdit *answerField() const { return m_field; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *giveUpButton() const { return m_giveUp; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *markKnownButton() const { return m_markKnown; }
    ScoreRing *gradeRing() const { return m_ring; }
    QWidget *afterAnswer() const { return m_after; }
    // The visible texts of the after-answer section, top to bottom.
    QStringList afterTexts() const;
    // An option's background as drawn now.
    QColor optionFill(int position) const;

    void refresh();
    void focusAnswer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildChoices(QVBoxLayout *column);
    void buildExplain(QVBoxLayout *column);
    void buildAfter(QVBoxLayout *column);

    PracticeRound &m_round;
    Quiz::Question m_question;
    QLabel *m_header;
    QLabel *m_title;
    QList<QAbstractButton *> m_options;
    QList<QLabel *> m_marks;
    QPlainTextEdit *m_field = nullptr;
    QWidget *m_checkRow = nullptr;
    QPushButton *m_check = nullptr;
    BusyIndicator *m_spinner = nullptr;
    QPushButton *m_giveUp = nullptr;
    QWidget *m_after = nullptr;
    ScoreRing *m_ring = nullptr;
    QWidget *m_gradeBox = nullptr;
    PrepLabel *m_gradeLine = nullptr;
    QLabel *m_feedback = nullptr;
    PrepLabel *m_missing = nullptr;
    QWidget *m_choiceVerdict = nullptr;
    QLabel *m_choiceMark = nullptr;
    PrepLabel *m_choiceText = nullptr;
    QWidget *m_meaningBox = nullptr;
    PrepLabel *m_marked = nullptr;
    QPushButton *m_markKnown = nullptr;
    PrepLabel *m_streak = nullptr;
    QPushButton *m_next = nullptr;
    QList<QShortcut *> m_nextKeys;
};

} // namespace doduvadiv::app
