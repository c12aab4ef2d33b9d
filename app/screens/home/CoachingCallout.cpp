/*
 * Presents one reviewed answer as a card that can be opened and closed. The meeting and review are
 * held as copies, and refresh() writes them to the widgets after construction, setReview(), a
 * coaching change, a palette change or a toggle. setExpanded() also measures the card before and
 * after that refresh and lets a spring move the height between the two, during which the height is
 * fixed. Clicks go out through guarded pointers, so the card may outlive the navigation object.
 */
#include "screens/home/CoachingCallout.h"

#include "widgets/HomeLook.h"

#include "model/AppModel.h"
#include "model/home/HomeRules.h"
#include "model/navigation/MainNavigation.h"
#include "widgets/BusyIndicator.h"
#include "widgets/ScoreBadge.h"
#include "widgets/Spring.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The style here sets no text colour; refresh() replaces the whole sheet with one that names it,
// so a change to the border or padding has to be made there as well.
QPushButton *plainButton(const QFont &font, QWidget *parent) {
    auto *b = new QPushButton(parent);
    b->setFlat(true);
    b->setFont(font);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; background: transparent; }"));
    return b;
}
} // namespace

CoachingCallout::CoachingCallout(AppModel &model, MainNavigation &nav, const MeetingRecord &meeting,
                                 const AnswerReview &review, QWidget *parent)
    : HomeSurface(12, parent), m_model(&model), m_nav(&nav), m_meeting(meeting), m_review(review) {
    auto *card = new QVBoxLayout(this);
    card->setContentsMargins(14, 14, 14, 14);
    card->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_badge = new ScoreBadge(0, 40, this);
    // The badge and this box are both made for a size of 40 and share one place in the header.
    // refresh() shows at most one of them, so the names beside them don't shift when a score
    // arrives.
    m_scoringBox = new QWidget(this);
    m_scoringBox->setFixedSize(40, 40);
    auto *box = new QHBoxLayout(m_scoringBox);
    box->setContentsMargins(0, 0, 0, 0);
    m_scoring = new BusyIndicator(14, m_scoringBox);
    box->addWidget(m_scoring, 0, Qt::AlignCenter);
    header->addWidget(m_badge);
    header->addWidget(m_scoringBox);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_title = plainButton(TextStyles::callout(QFont::DemiBold), this);
    // The ID is read at the click, so after setReview() the title leads to the new meeting.
    connect(m_title, &QPushButton::clicked, this, [this] {
        if (m_nav)
            m_nav->openMeeting(m_meeting.id);
    });
    m_rating = HomeLook::text(TextStyles::caption(), 1);
    names->addWidget(m_title);
    names->addWidget(m_rating);
    header->addLayout(names, 1);
    card->addLayout(header);

    auto *block = new QVBoxLayout;
    block->setSpacing(6);
    m_question = HomeLook::text(TextStyles::callout(), 2, HomeLook::ink(HomeColor::Muted));
    block->addWidget(m_question);
    m_improveRow = new QWidget(this);
    auto *improve = new QHBoxLayout(m_improveRow);
    improve->setContentsMargins(0, 0, 0, 0);
    improve->setSpacing(6);
    auto *arrow = new QLabel(m_improveRow);
    arrow->setPixmap(Symbols::pixmap(QStringLiteral("arrow.up.forward.circle"), 13,
                                     HomeColors::color(HomeColor::Accent, palette()), devicePixelRatioF()));
    m_improve = HomeLook::text(TextStyles::callout(), 2, {}, m_improveRow);
    improve->addWidget(arrow, 0, Qt::AlignTop);
    improve->addWidget(m_improve, 1);
    block->addWidget(m_improveRow);
    m_strongerTitle = HomeLook::text(TextStyles::caption(QFont::DemiBold), 1, HomeLook::ink(HomeColor::Muted));
    m_strongerTitle->setText(tr("A stronger answer"));
    m_strongerTitle->setContentsMargins(0, 4, 0, 0);
    m_stronger = HomeLook::text(TextStyles::callout(), 0);
    block->addSpacing(0);
    block->addWidget(m_strongerTitle);
    block->addWidget(m_stronger);
    m_more = plainButton(TextStyles::caption(), this);
    connect(m_more, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
    block->addWidget(m_more, 0, Qt::AlignLeft);
    card->addLayout(block);

    // The set of meetings being scored lives in the model; this signal is what shows or hides the
    // spinner between calls to setReview().
    connect(model.coaching(), &Coaching::coachingChanged, this, &CoachingCallout::refresh);
    refresh();
}

// The open state is left alone, so a card the user has opened stays open with the new texts.
void CoachingCallout::setReview(const MeetingRecord &meeting, const AnswerReview &review) {
    m_meeting = meeting;
    m_review = review;
    refresh();
}

void CoachingCallout::setExpanded(bool expanded) {
    if (expanded == m_expanded)
        return;
    // Must be read before refresh() changes the content. If a spring is still running, this is its
    // height at that moment, so a quick second click continues from there without a jump. The
    // target is measured after refresh(), with the size hint as fallback where the layout reports
    // no height for a width.
    const int from = height();
    m_expanded = expanded;
    refresh();
    // The card's height follows a spring to its new size.
    const int to = heightForWidth(width()) > 0 ? heightForWidth(width()) : sizeHint().height();
    // The previous spring goes first, or both would set the height. It isn't deleted when it
    // finishes, so the pointer is either null or valid here.
    delete m_spring;
    m_spring = new SpringAnimation(Spring{.response = 0.5, .damping = 0.85}, this);
    // From 120 to 260, v = 0.5 gives 190. A value past 1 overshoots: 1.05 gives 267. The lower
    // bound keeps an overshoot while closing from asking for a negative height.
    connect(m_spring, &SpringAnimation::progressed, this, [this, from, to](double v) {
        setFixedHeight(std::max(0, int(std::lround(from + (to - from) * v))));
    });
    // setFixedHeight() has pinned both limits. They are released at the end so that the layout can
    // size the card again when its text or width changes.
    connect(m_spring, &SpringAnimation::finished, this, [this] {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    });
    m_spring->start();
}

// isHidden() reports only whether the widget itself was hidden, so the answer holds while the page
// isn't on screen.
bool CoachingCallout::scoringShown() const { return !m_scoringBox->isHidden(); }
QString CoachingCallout::ratingText() const { return m_rating->text(); }
QColor CoachingCallout::ratingColor() const { return m_rating->color(); }
bool CoachingCallout::strongerShown() const { return !m_stronger->isHidden(); }

void CoachingCallout::refresh() {
    const bool scored = m_meeting.answerScore.has_value();
    m_badge->setVisible(scored);
    if (scored)
        m_badge->setScore(m_meeting.answerScore->score);
    // A score wins over a running scoring: a meeting that has one shows the badge even while it is
    // still in the set.
    m_scoringBox->setVisible(!scored && m_model && m_model->coaching()->coaching().contains(m_meeting.id));
    // A push button doesn't shorten its own text, so the title is cut to 480 pixels here; the
    // tooltip carries up to 500 characters of it.
    m_title->setText(QFontMetrics(m_title->font()).elidedText(m_meeting.displayTitle(), Qt::ElideRight, 480));
    // A style sheet keeps the colour it was polished with: name it, again on a palette change.
    m_title->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; background: transparent; color: %1; }")
            .arg(HomeColors::color(HomeColor::Text, palette()).name()));
    m_title->setToolTip(m_meeting.displayTitle().left(500));
    if (scored) {
        m_rating->setText(HomeRules::ratingLabel(m_meeting.answerScore->score));
        m_rating->setInk(HomeLook::ink(HomeRules::ratingBand(m_meeting.answerScore->score)));
    } else {
        m_rating->setText(tr("Scoring\u2026"));
        m_rating->setInk(HomeLook::ink(HomeColor::Muted));
    }
    m_question->setText(tr("\u201C%1\u201D").arg(m_review.question));
    // Opened, the question and the improvement get 0 in place of the two-line limit.
    const int lines = m_expanded ? 0 : 2;
    m_question->setMaxLines(lines);
    m_improveRow->setVisible(!m_review.improve.isEmpty());
    // value(0) gives an empty text for an empty list, where indexing would be out of range; the
    // row is hidden in that case.
    m_improve->setText(m_review.improve.value(0));
    m_improve->setMaxLines(lines);
    // The stronger answer needs both an open card and a text; without the text its heading is
    // hidden too.
    const bool stronger = m_expanded && !m_review.betterAnswer.isEmpty();
    m_strongerTitle->setVisible(stronger);
    m_stronger->setVisible(stronger);
    m_stronger->setText(m_review.betterAnswer);
    m_more->setText(m_expanded ? tr("Less") : tr("More"));
    m_more->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; background: transparent; color: %1; }")
            .arg(NamedColors::color(NamedColor::Link, palette()).name()));
}

// The style sheets hold colours as fixed names, so they don't follow a new palette until refresh()
// writes them again.
void CoachingCallout::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        refresh();
    HomeSurface::changeEvent(event);
}

} // namespace doduvadiv::app
