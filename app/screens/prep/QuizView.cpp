/*
 * Shows the Prep page as one of three parts, the start page, the running round or the summary, and
 * chooses by the state of the PracticeRound it creates. The round's changed signal leads to
 * follow, which switches the parts; questionChanged leads to followQuestion, which swaps the
 * question card and then calls follow. Changes to history, progress or study guide refresh the
 * start page, which skips the work while another part is showing. The constructor builds the
 * widgets, connects the signals and then syncs once. Briefings and the demo round wait for the
 * first show.
 */
#include "screens/prep/QuizView.h"

#include "model/AppModel.h"
#include "model/briefings/Briefings.h"
#include "model/glossary/GlossaryEntries.h"
#include "model/navigation/MainNavigation.h"
#include "model/prep/PracticeRound.h"
#include "model/prep/PrepPractice.h"
#include "screens/prep/MeetingPrepCards.h"
#include "screens/prep/PracticeBlocks.h"
#include "screens/prep/PrepParts.h"
#include "screens/prep/QuestionCard.h"
#include "screens/prep/RoundSummary.h"
#include "screens/prep/StudyGuidePanel.h"
#include "widgets/PageColumn.h"

#include "base/Settings.h"
#include "learning/Prep.h"

#include <QDialog>
#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// A place on the start page for a widget built elsewhere: shown while that
// widget wants to be, so an empty place takes no room.
class Place : public QWidget {
public:
    explicit Place(QWidget *parent) : QWidget(parent) {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        setVisible(false);
    }
    // Takes over a widget and then watches it, so the place opens and closes as the child shows or
    // hides itself. The closing follow covers the state the child has now.
    void put(QWidget *child) {
        child->setParent(this);
        layout()->addWidget(child);
        child->installEventFilter(this);
        m_child = child;
        follow();
    }
    // Whether the page wants the place at all (the study guide's rule).
    void setAllowed(bool allowed) {
        m_allowed = allowed;
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // These two events report the child's own wish to show or hide even while the place is
        // hidden. Plain Show events would not arrive then, and a closed place could not open
        // again.
        if (watched == m_child && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
            follow();
        return QWidget::eventFilter(watched, event);
    }

private:
    // isHidden asks for the child's own state. isVisible would also depend on this place and stay
    // false as long as the place is closed. The QPointer turns null if the child is deleted, which
    // also closes the place.
    void follow() { setVisible(m_allowed && m_child && !m_child->isHidden()); }
    QPointer<QWidget> m_child;
    bool m_allowed = true;
};

// Returns the panel, not the content, so that callers can hide the card ground together with what
// is on it.
QWidget *panelled(QWidget *content, QWidget *parent) {
    auto *panel = new PrepPanel(parent);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    content->setParent(panel);
    col->addWidget(content);
    return panel;
}

} // namespace

QuizView::QuizView(AppModel &model, GlossaryEntries *entries, MainNavigation &nav, const ScreenTable &screens,
                   QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(nav), m_screens(screens), m_entries(entries) {
    setObjectName(QStringLiteral("quizView"));
    setWindowTitle(tr("Prep"));
    // The view takes ownership of the entries, which must not be null: they are read right below
    // and in the handlers.
    m_entries->setParent(this);
    m_round = new PracticeRound({.practice = model.practice(),
                                 .briefings = model.briefings(),
                                 .known = model.knownTerms(),
                                 .settings = model.settings(),
                                 .clock = model.clock()},
                                this);
    // The round gets its glossary entries before the blocks below are built on it.
    m_round->setEntries(m_entries->all());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    outer->addWidget(m_scroll);
    PageColumn page = PageColumn::in(m_scroll, 680);
    m_column = page.column;
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(18);

    // The start page, its sections in order.
    m_start = new QWidget(page.content);
    auto *start = new QVBoxLayout(m_start);
    start->setContentsMargins(0, 0, 0, 0);
    start->setSpacing(18);
    m_meetingsPlace = new Place(m_start);
    m_meetingsPlace->setObjectName(QStringLiteral("meetingsPlace"));
    start->addWidget(m_meetingsPlace);
    m_guidePlace = new Place(m_start);
    m_guidePlace->setObjectName(QStringLiteral("studyGuidePlace"));
    start->addWidget(m_guidePlace);
    m_practiceTitle = PrepParts::sectionTitle(tr("Practice your terms"), m_start);
    start->addWidget(m_practiceTitle);
    m_overview = new OverviewBlock;
    m_overviewPanel = panelled(m_overview, m_start);
    start->addWidget(m_overviewPanel);
    m_weak = new WeakTermsBlock(*m_round);
    m_weakPanel = panelled(m_weak, m_start);
    start->addWidget(m_weakPanel);
    m_newRound = new NewRoundBlock(*m_round, m_start);
    start->addWidget(m_newRound);
    m_history = new HistoryBlock(*m_round, model.practice()->rounds());
    m_historyPanel = panelled(m_history, m_start);
    start->addWidget(m_historyPanel);
    m_column->addWidget(m_start);

    // A running round: progress, then the question.
    m_roundPage = new QWidget(page.content);
    auto *running = new QVBoxLayout(m_roundPage);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(18);
    m_progress = new ProgressBlock(*m_round, m_roundPage);
    running->addWidget(m_progress);
    // An empty layout that marks the spot for the question card; followQuestion fills it and
    // clears it.
    m_cardPlace = new QVBoxLayout;
    running->addLayout(m_cardPlace);
    m_column->addWidget(m_roundPage);

    m_summary = new RoundSummary(*m_round, page.content);
    m_column->addWidget(m_summary);
    // The stretch takes up spare height, so whichever part is showing stays at the top.
    m_column->addStretch(1);
    m_scroll->setWidget(page.page);

    // The meetings of the next two days, and the guide to what keeps going wrong.
    auto *cards = new MeetingPrepCards(model, this);
    placeMeetingCards(cards);
    connect(cards, &MeetingPrepCards::beginPrep, m_round, &PracticeRound::beginPrep);
    auto *guide = new StudyGuidePanel(model, m_entries->all(), this);
    placeStudyGuide(guide);
    connect(guide, &StudyGuidePanel::practiceFocus, m_round, [this](const QSet<QString> &keys) { m_round->begin(keys); });
    connect(m_entries, &GlossaryEntries::rebuilt, guide, [this, guide] { guide->setEntries(m_entries->all()); });

    connect(m_round, &PracticeRound::changed, this, &QuizView::follow);
    connect(m_round, &PracticeRound::questionChanged, this, &QuizView::followQuestion);
    connect(m_round, &PracticeRound::focusAnswer, this, [this] {
        if (m_card)
            m_card->focusAnswer();
    });
    connect(m_round, &PracticeRound::modeChanged, this, &QuizView::refreshStart);
    connect(m_entries, &GlossaryEntries::rebuilt, this, [this] { m_round->setEntries(m_entries->all()); });
    connect(&nav, &MainNavigation::spaceChanged, this, [this] { m_entries->setSpace(m_nav.space()); });
    PrepPractice *practice = model.practice();
    for (auto signal : {&PrepPractice::quizHistoryChanged, &PrepPractice::quizProgressChanged,
                        &PrepPractice::studyGuideChanged})
        connect(practice, signal, this, &QuizView::refreshStart);
    connect(model.briefings(), &Briefings::showingBriefingChanged, this, &QuizView::followBriefing);
    connect(&nav, &MainNavigation::sectionChanged, this, &QuizView::followBriefing);

    // Runs after the connections are made, so that if the pending request below starts a round,
    // its signals already reach this view.
    followQuestion();
    // A readiness request made before the page was built.
    m_round->takePendingPrep();
}

// The sheet is cut off from this view before it is deleted, so that no signal sent while it goes
// away calls into a half-destroyed QuizView.
QuizView::~QuizView() {
    if (m_sheet) {
        m_sheet->disconnect(this);
        delete m_sheet;
    }
}

void QuizView::placeMeetingCards(QWidget *cards) { static_cast<Place *>(m_meetingsPlace)->put(cards); }

void QuizView::placeStudyGuide(QWidget *panel) {
    static_cast<Place *>(m_guidePlace)->put(panel);
    refreshStart();
}

bool QuizView::guideWanted() const { return StudyGuidePanel::wanted(*m_model); }

void QuizView::refreshStart() {
    // Visibility is taken relative to this view, so the start page counts as showing even when the
    // window is not. During a round or a summary the work is skipped, and follow calls again on
    // the way back.
    if (!m_model || !m_start->isVisibleTo(this))
        return;
    PrepPractice *practice = m_model->practice();
    static_cast<Place *>(m_guidePlace)->setAllowed(guideWanted());
    // Without a report both the overview and the weak terms hide; a report with no weak terms
    // shows the overview alone. The history panel depends on the stored rounds, not on the report.
    const std::optional<Quiz::Report> report =
        Quiz::report(practice->quizHistory(), practice->quizProgress(), m_round->entries(), PrepPractice::reportWeakTerms);
    m_overviewPanel->setVisible(report.has_value());
    m_weakPanel->setVisible(report && !report->weak.empty());
    if (report) {
        m_overview->setReport(*report);
        m_weak->setWeak(report->weak);
    }
    m_newRound->refresh();
    m_historyPanel->setVisible(!practice->quizHistory().empty());
}

// Exactly one part shows: finished wins, then a current question, then the start page. Visibility
// is set before refreshStart is called, because that returns early while the start page is hidden.
void QuizView::follow() {
    const bool finished = m_round->finished();
    const bool running = m_round->question() != nullptr;
    m_summary->setVisible(finished);
    m_roundPage->setVisible(running && !finished);
    m_start->setVisible(!finished && !running);
    if (finished)
        m_summary->refresh();
    if (running) {
        m_progress->refresh();
        if (m_card)
            m_card->refresh();
    }
    if (!finished && !running)
        refreshStart();
}

void QuizView::followQuestion() {
    // Each question gets a card of its own.
    const Quiz::Question *q = m_round->question();
    // Questions are compared by id, so a repeated signal for the same question keeps the card and
    // whatever has been typed into it.
    if (m_card && (!q || m_card->question().id != q->id)) {
        // Later: the old card may be inside its own button's click or shortcut.
        m_card->hide();
        m_cardPlace->removeWidget(m_card);
        m_card->deleteLater();
        m_card = nullptr;
    }
    if (q && !m_card) {
        m_card = new QuestionCard(*m_round, *q, m_roundPage);
        m_cardPlace->addWidget(m_card);
        m_card->show(); // now, not on the next turn: its field is about to take the keyboard
    }
    follow();
    // Scrolls back to the top, since the last question may have left the page scrolled down.
    m_scroll->ensureVisible(0, 0);
}

void QuizView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Set before followBriefing, which does nothing while the flag is false. The flag also keeps a
    // later show from starting the demo round again.
    m_shown = true;
    refreshStart();
    followBriefing();
    startDemoRound();
}

void QuizView::startDemoRound() {
    // Set by hand for recordings: a round on appearing, with "answer" its first question answered too.
    const std::optional<QString> quizDemo = m_model->services().demo ? Settings::optionalString(quizDemoKey) : std::nullopt;
    if (!quizDemo)
        return;
    m_round->begin();
    const Quiz::Question *first = m_round->question();
    // Any other value stops at the started round. The null test covers a begin that produced no
    // question.
    if (*quizDemo != QLatin1String("answer") || !first)
        return;
    if (first->kind == Quiz::Kind::Choice)
        m_round->choose(int(first->correct));
    else
        m_round->giveUp(); // an own-words answer would need a model to grade it
}

// Runs on briefing and section changes alike, and passes on whether Prep is the section showing,
// so the call is also made when the user leaves Prep. Before the first show it does nothing.
void QuizView::followBriefing() {
    if (!m_model || !m_shown)
        return;
    m_screens.followBriefings(*m_model, m_sheet, this, m_nav.shownSection() == MainNavigation::Section::Prep);
}

} // namespace doduvadiv::app
