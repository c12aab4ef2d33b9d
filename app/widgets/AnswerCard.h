#pragma once

#include "records/SuggestedAnswer.h"

#include <QFrame>
#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace doduvadiv::app {

class AgentStatus;

// One suggested answer in the panel: to whom the question was put, the
// question, the answer as it streams in, where it was found, copy and dismiss.
// The owner replaces the answer as the engine streams; only what changed is
// touched. Main thread.
class AnswerCard : public QFrame {
    Q_OBJECT
public:
    // onDismiss empty: no dismiss button.
    AnswerCard(const SuggestedAnswer &answer, std::function<void()> onDismiss, QWidget *parent = nullptr);

    const SuggestedAnswer &answer() const { return m_answer; }
    void setAnswer(const SuggestedAnswer &answer);
    // The notes as copied: the opener, then "• " and each point, one per line.
    static QString copyText(const SuggestedAnswer &answer);
    void copy() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    SuggestedAnswer m_answer;
    std::function<void()> m_onDismiss;
    QLabel *m_asked;
    QLabel *m_askedIcon;
    QToolButton *m_copy;
    QToolButton *m_dismiss;
    QLabel *m_question;
    QWidget *m_pulling;
    QLabel *m_failure;
    QLabel *m_opener;
    QWidget *m_points;
    QVBoxLayout *m_pointsLayout;
    QStringList m_pointsShown;
    QWidget *m_sourcesRow;
    QLabel *m_sources;
    AgentStatus *m_status;
};

} // namespace doduvadiv::app
