/*
 * Shows one meeting's coaching as a single body widget that is thrown away and built anew whenever
 * the reviews in progress, the meeting records or the known keys change. Only the meeting's id is
 * kept, so each rebuild looks the record up again and derives the state from it before choosing
 * what to lay out. The first time the list is shown it may also ask the model for a review, and
 * the result comes back through the same change signals.
 */
#include "screens/review/CoachingList.h"

#include "screens/review/ReviewCard.h"
#include "screens/review/ScoreCard.h"

#include "learning/AnswerCoach.h"
#include "learning/SpeakingStats.h"
#include "model/AppModel.h"
#include "model/meetings/MeetingList.h"
#include "model/review/Coaching.h"
#include "model/settings/ProviderSettings.h"
#include "widgets/BusyIndicator.h"
#include "widgets/SpeakingCard.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

// The order decides. A running review hides stored ones, so three stored reviews being redone give
// Reviewing. An engaged but empty list means a finished review and gives NoQuestions, while an
// unset one falls through to whether a review is possible at all.
CoachingList::State CoachingList::stateFor(const MeetingRecord &meeting, bool reviewing, bool configured) {
    if (reviewing)
        return State::Reviewing;
    if (meeting.reviews)
        return meeting.reviews->empty() ? State::NoQuestions : State::Reviews;
    if (AnswerCoach::canReview(meeting))
        return configured ? State::CanReview : State::NeedsAI;
    return State::NeedsMic;
}

// A finished review with no questions has no score either, so it is excluded by its empty list;
// otherwise it would be run again in every new list. Two stored reviews without a score give true.
bool CoachingList::reviewsWhenShown(const MeetingRecord &meeting) {
    return AnswerCoach::canReview(meeting) &&
           (!meeting.reviews || (!meeting.reviews->empty() && !meeting.answerScore));
}

CoachingList::CoachingList(AppModel &model, const MeetingRecord &meeting, QWidget *parent)
    : QWidget(parent), m_model(&model), m_id(meeting.id), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    // These three signals cover what stateFor reads: the running reviews, the record and whether
    // an AI is configured.
    connect(model.coaching(), &Coaching::coachingChanged, this, &CoachingList::rebuild);
    connect(model.meetings(), &MeetingList::meetingsChanged, this, &CoachingList::rebuild);
    connect(model.providers(), &ProviderSettings::keysKnownChanged, this, &CoachingList::rebuild);
    rebuild();
}

void CoachingList::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_started || !m_model)
        return;
    // Set even when no review is due, so one widget decides this once; hiding and showing it again
    // starts nothing.
    m_started = true;
    if (const MeetingRecord *meeting = m_model->meetings()->find(m_id); meeting && reviewsWhenShown(*meeting))
        m_model->coaching()->review(m_id);
}

// When the model or the record is gone it returns early and leaves the previous body and state in
// place.
void CoachingList::rebuild() {
    if (!m_model)
        return;
    const MeetingRecord *meeting = m_model->meetings()->find(m_id);
    if (!meeting)
        return;
    // Later: the old body may hold the button whose click led here.
    if (m_body) {
        m_column->removeWidget(m_body);
        // Deletion waits for the event loop, so without hiding, the old body would stay on screen
        // beside the new one until then.
        m_body->hide();
        m_body->deleteLater();
    }
    // The old button dies with its body. States without a button must leave this null.
    m_review = nullptr;
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_column->addWidget(m_body);

    if (const auto stats = SpeakingStats::measure(*meeting))
        column->addWidget(new SpeakingCard(*stats, m_body));
    m_state = stateFor(*meeting, m_model->coaching()->coaching().contains(m_id), m_model->providers()->isConfigured());
    auto reviewButton = [this, column](const QString &text) {
        m_review = new QPushButton(Symbols::icon(QStringLiteral("arrow.clockwise"),
                                                 NamedColors::color(NamedColor::Label, palette())),
                                   text, m_body);
        m_review->setFont(TextStyles::caption());
        m_review->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // The model is checked again because the click comes long after this rebuild and the model
        // may be gone by then.
        connect(m_review, &QPushButton::clicked, this, [this] {
            if (m_model)
                m_model->coaching()->review(m_id);
        });
        column->addWidget(m_review, 0, Qt::AlignLeft);
    };
    switch (m_state) {
    case State::Reviewing: {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new BusyIndicator(12, m_body));
        row->addWidget(coachingText(tr("Reviewing your answers\u2026"), TextStyles::body(), true, m_body), 1);
        column->addLayout(row);
        break;
    }
    case State::Reviews:
        if (meeting->answerScore)
            column->addWidget(new ScoreCard(*meeting->answerScore, m_body));
        // stateFor gives Reviews only for an engaged, non-empty list, so the dereference has a
        // value here.
        for (const AnswerReview &review : *meeting->reviews)
            column->addWidget(new ReviewCard(review, m_body));
        reviewButton(tr("Review again"));
        break;
    case State::NoQuestions: {
        auto *empty = new QWidget(m_body);
        auto *inner = new QVBoxLayout(empty);
        inner->setContentsMargins(0, 20, 0, 10);
        inner->setSpacing(6);
        auto *icon = new QLabel(empty);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Symbols::pixmap(QStringLiteral("person.wave.2"), 32,
                                        NamedColors::color(NamedColor::SecondaryLabel, palette()), devicePixelRatioF()));
        inner->addWidget(icon);
        QLabel *title = coachingText(tr("No questions for you"), TextStyles::title3(QFont::DemiBold), false, empty);
        title->setAlignment(Qt::AlignCenter);
        inner->addWidget(title);
        QLabel *text = coachingText(tr("Nobody put a question to you in this meeting."), TextStyles::body(), true, empty);
        text->setAlignment(Qt::AlignCenter);
        inner->addWidget(text);
        column->addWidget(empty);
        reviewButton(tr("Review again"));
        break;
    }
    case State::CanReview:
        reviewButton(tr("Review"));
        break;
    case State::NeedsAI:
        column->addWidget(coachingText(tr("Connect an AI first (Profile & Settings \u203A AI)."), TextStyles::body(),
                                       true, m_body));
        break;
    case State::NeedsMic:
        column->addWidget(coachingText(tr("Coaching needs your side of the conversation. Turn on \u201CTranscribe my "
                                          "microphone too\u201D in Profile & Settings."),
                                       TextStyles::body(), true, m_body));
        break;
    }
    // Takes up the spare height, so the cards stay at the top.
    column->addStretch(1);
}

// Reads the current body alone, so an old one awaiting deletion adds nothing. Without a body,
// because no record was found yet, the list is empty.
QStringList CoachingList::texts() const { return m_body ? coachingTexts(m_body) : QStringList(); }

} // namespace doduvadiv::app
