#pragma once

#include "records/SuggestedAnswer.h"

#include <QFrame>

class QToolButton;
class QVBoxLayout;

namespace doduvadiv::app {

// After a meeting: one question put in it, what was prepared for it ("Context
// you had") and, for a question put to the user, what they said ("What you
// said"), with a copy of all of it as plain text. Main thread.
class AnswerComparison : public QFrame {
    Q_OBJECT
public:
    static constexpr int shownLines = 6;

    AnswerComparison(const SuggestedAnswer &answer, QStringList reply, bool hasYourVoice, QWidget *parent = nullptr);

    static QString copyText(const SuggestedAnswer &answer, const QStringList &reply);
    void copy() const;
    bool showsAll() const { return m_showAll; }
    // The "N more" / "Less" button, when there is one.
    QToolButton *moreButton() const { return m_more; }
    QStringList replyShown() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildReply();

    SuggestedAnswer m_answer;
    QStringList m_reply;
    bool m_hasYourVoice;
    bool m_showAll = false;
    QWidget *m_replyContent = nullptr;
    QVBoxLayout *m_replyLayout = nullptr;
    QToolButton *m_more = nullptr;
};

} // namespace doduvadiv::app
