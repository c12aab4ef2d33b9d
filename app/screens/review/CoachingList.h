#pragma once

#include "records/MeetingRecord.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// A meeting's coaching tab: the speaking card, then the review in progress,
// the score card and one card per reviewed answer (with "Review again"), or
// what stands in the way of a review. Shown, it starts a review that is due.
// Rebuilt from the meeting record and the model's reviews in progress. Main thread.
class CoachingList : public QWidget {
    Q_OBJECT
public:
    // What the list shows below the speaking card.
    enum class State {
        Reviewing,   // the meeting's review runs
        Reviews,     // its reviews, with the score card when scored
        NoQuestions, // reviewed, nobody asked the user anything
        CanReview,   // enough of the user's side, no review yet: a "Review" button
        NeedsAI,     // as CanReview, without an AI to review with
        NeedsMic,    // too little of the user's side to review
    };
    static State stateFor(const MeetingRecord &meeting, bool reviewing, bool configured);
    // Whether showing the list starts a review: never reviewed, or reviewed without a score.
    static bool reviewsWhenShown(const MeetingRecord &meeting);

    CoachingList(AppModel &model, const MeetingRecord &meeting, QWidget *parent = nullptr);

    State state() const { return m_state; }
    // Every text shown, top to bottom (the speaking card's aside).
    QStringList texts() const;
    QPushButton *reviewButton() const { return m_review; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    QPointer<AppModel> m_model;
    QString m_id;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    QPushButton *m_review = nullptr;
    State m_state = State::NeedsMic;
    bool m_started = false;
};

} // namespace doduvadiv::app
