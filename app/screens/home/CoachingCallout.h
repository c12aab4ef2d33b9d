#pragma once

#include "widgets/HomeSurface.h"

#include "records/AnswerReview.h"
#include "records/MeetingRecord.h"

#include <QPointer>

class QPushButton;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class BusyIndicator;
class ClampedText;
class ScoreBadge;
class SpringAnimation;

// The coaching card on Home: the meeting's answer score and rating, the
// question, the first thing to improve and, opened with More, a stronger
// answer. The card keeps its open state while the page updates. Main thread.
class CoachingCallout : public HomeSurface {
    Q_OBJECT
public:
    CoachingCallout(AppModel &model, MainNavigation &nav, const MeetingRecord &meeting, const AnswerReview &review,
                    QWidget *parent = nullptr);

    void setReview(const MeetingRecord &meeting, const AnswerReview &review);
    const QString &meetingID() const { return m_meeting.id; }
    const QString &reviewID() const { return m_review.id; }

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QPushButton *moreButton() const { return m_more; }
    QPushButton *titleButton() const { return m_title; }
    ScoreBadge *badge() const { return m_badge; }
    bool scoringShown() const;
    QString ratingText() const;
    QColor ratingColor() const;
    ClampedText *question() const { return m_question; }
    ClampedText *improve() const { return m_improve; }
    bool strongerShown() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    MeetingRecord m_meeting;
    AnswerReview m_review;
    bool m_expanded = false;
    ScoreBadge *m_badge;
    BusyIndicator *m_scoring;
    QWidget *m_scoringBox;
    QPushButton *m_title;
    ClampedText *m_rating;
    ClampedText *m_question;
    QWidget *m_improveRow;
    ClampedText *m_improve;
    ClampedText *m_strongerTitle;
    ClampedText *m_stronger;
    QPushButton *m_more;
    SpringAnimation *m_spring = nullptr;
};

} // namespace doduvadiv::app
