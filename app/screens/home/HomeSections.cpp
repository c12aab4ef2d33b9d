/*
 * Builds Home's sections and keeps them in step with HomeData. The list sections share
 * ListSection: a header, lazily made rows and a line for when there are none. Each constructor
 * wires the rows, sets the fixed texts and ends with refresh(), which updates the header and
 * decides what is visible. Recap, coaching and learning are widgets of their own that follow the
 * same build-once, refresh-in-place pattern. TasksSection follows its model's signals; the other
 * sections rely on refresh() being called when their data changes. HomeData is held by reference
 * and must outlive them all.
 */
#include "screens/home/HomeSections.h"

#include "widgets/ClickArea.h"
#include "screens/home/CoachingCallout.h"
#include "screens/home/DeadlineRow.h"
#include "widgets/HomeLook.h"
#include "widgets/HomeTaskRow.h"
#include "widgets/LazyRows.h"
#include "screens/home/UpcomingRow.h"

#include "model/AppModel.h"
#include "model/home/HomeData.h"
#include "model/meetings/TaskListModel.h"
#include "model/navigation/MainNavigation.h"
#include "widgets/BusyIndicator.h"
#include "widgets/HomeSectionHeader.h"
#include "widgets/HoverButton.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include "base/DateStyle.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The layout is installed on the widget, so later code can reach it again through layout(), as
// setRows() and the lesson list do.
QVBoxLayout *stack(QWidget *on, int spacing) {
    auto *column = new QVBoxLayout(on);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

ClampedText *muted(QWidget *parent, int lines = 0) {
    return HomeLook::text(TextStyles::callout(), lines, HomeLook::ink(HomeColor::Muted), parent);
}

// isHidden() is true only for a widget hidden itself, so the text is still reported while the
// window or a parent is not on screen.
QString shownText(const ClampedText *text) { return text->isHidden() ? QString() : text->text(); }

// Taken from the TermEntry rows but also passed with the event and deadline models, so the role
// has to mean the record in those too.
constexpr int keyRole = KeyedRows<TermEntry>::RecordRole;
} // namespace

ProgressLine::ProgressLine(const QString &text, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_text = muted(this, 0);
    m_text->setText(text);
    row->addWidget(new BusyIndicator(12, this), 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
}

QString ProgressLine::text() const { return m_text->text(); }

// The empty line is created here but joins the layout only in setRows(), so a subclass must call
// that in its constructor, before its first refresh() touches m_rows.
ListSection::ListSection(HomeData &data, const QString &title, int spacing, QWidget *parent)
    : QWidget(parent), m_data(data), m_header(new HomeSectionHeader(title, this)), m_empty(muted(this)) {
    stack(this, spacing)->addWidget(m_header);
}

// Fixes the order below the header: the optional widget, the rows, then the empty line. Call it
// once per section.
void ListSection::setRows(LazyRows *rows, QWidget *before) {
    m_rows = rows;
    if (before)
        layout()->addWidget(before);
    layout()->addWidget(rows);
    layout()->addWidget(m_empty);
}

QString ListSection::emptyText() const { return shownText(m_empty); }

// ---- Up next ----

UpNextSection::UpNextSection(HomeData &data, QWidget *parent)
    : ListSection(data, tr("Up next"), 4, parent), m_progress(new ProgressLine(tr("Reading your calendar\u2026"), this)) {
    // The first callback makes a widget for a row, the second gives an existing one new data. The
    // static_cast is valid because the widgets handed back are those the first callback made. Both
    // index the model's current rows, so the row number must still be in range when they run.
    setRows(LazyRows::column(
        data.upcoming(), keyRole, HomeData::upcomingRows,
        [&data](int row, QWidget *parent) -> QWidget * {
            return new UpcomingRow(data.model(), data.nav(), data.upcoming()->rows()[size_t(row)], parent);
        },
        [&data](QWidget *w, int row) { static_cast<UpcomingRow *>(w)->setEvent(data.upcoming()->rows()[size_t(row)]); },
        this), m_progress);
    refresh();
}

void UpNextSection::refresh() {
    AppModelCalendar *calendar = m_data.model().calendar();
    const bool loading = calendar->loadingUpcoming();
    const bool google = calendar->checkingGoogleCalendar();
    // Looks at the calendar's whole list, while the rows come from HomeData's. The calendar can
    // therefore have events while this section has no rows.
    const bool any = !calendar->upcoming().empty();
    // The Google check is mentioned only while there is nothing to show; once events exist, the
    // header names their source instead, if it has one.
    if (google && !any)
        m_header->setTrailing(tr("Checking Google\u2026"));
    else if (!calendar->upcomingSource().isEmpty())
        m_header->setTrailing(calendar->upcomingSource());
    else
        m_header->setTrailing(std::nullopt);
    // No refresh is offered while one of these is still under way.
    if (loading || google)
        m_header->setAction(std::nullopt);
    else
        m_header->setAction(tr("Refresh"), [calendar = QPointer(calendar)] {
            // The header keeps this callback, so the calendar is held weakly and may be gone by
            // the time of a click.
            if (calendar)
                calendar->refreshUpcoming(true);
        });
    // Just one of progress, rows and empty line is shown. Progress is for a load with no events
    // yet; a reload with events in hand leaves the rows in place.
    const bool progress = loading && !any;
    const bool rows = !progress && m_data.upcoming()->rowCount() > 0;
    m_progress->setVisible(progress);
    m_rows->setVisible(rows);
    m_empty->setVisible(!progress && !rows);
    // Events exist but none made it into the rows, so the text speaks of this space. Otherwise the
    // calendar's own note, if present, says why the list is empty.
    if (any)
        m_empty->setText(tr("Nothing scheduled for this space."));
    else
        m_empty->setText(calendar->upcomingNote().value_or(tr("Nothing scheduled.")));
}

// ---- Deadlines ----

DeadlinesSection::DeadlinesSection(HomeData &data, QWidget *parent) : ListSection(data, tr("Deadlines"), 4, parent) {
    // Same create and update pair as in Up next; setItem() lets a row take another deadline
    // without being rebuilt.
    setRows(LazyRows::column(
        data.deadlines(), keyRole, HomeData::deadlineRows,
        [&data](int row, QWidget *parent) -> QWidget * {
            return new DeadlineRow(data.model(), data.nav(), data.deadlines()->rows()[size_t(row)], parent);
        },
        [&data](QWidget *w, int row) { static_cast<DeadlineRow *>(w)->setItem(data.deadlines()->rows()[size_t(row)]); },
        this));
    m_empty->setText(tr("Launches, milestones and dates promised to customers show up here when they're said in a meeting."));
    refresh();
}

void DeadlinesSection::refresh() {
    // Reading comes before the count, which may still be changing. Five deadlines get no trailing
    // text, six give "6 in the next 6 weeks".
    if (m_data.model().deadlines()->readingDeadlines())
        m_header->setTrailing(tr("Reading earlier meetings\u2026"));
    else if (m_data.deadlineCount() >= 6)
        m_header->setTrailing(tr("%n in the next 6 weeks", nullptr, m_data.deadlineCount()));
    else
        m_header->setTrailing(std::nullopt);
    const bool rows = m_data.deadlines()->rowCount() > 0;
    m_rows->setVisible(rows);
    m_empty->setVisible(!rows);
}

// ---- Your tasks ----

TasksSection::TasksSection(HomeData &data, QWidget *parent) : ListSection(data, tr("Your tasks"), 4, parent) {
    // Keyed by task ID, unlike the other lists, because these rows come from a TaskListModel.
    setRows(LazyRows::column(
        data.openTasks(), TaskListModel::IdRole, HomeData::taskRows,
        [&data](int row, QWidget *parent) -> QWidget * {
            return new HomeTaskRow(data.model(), data.nav(), data.openTasks()->task(row), parent);
        },
        [&data](QWidget *w, int row) { static_cast<HomeTaskRow *>(w)->setTask(data.openTasks()->task(row)); }, this));
    m_empty->setText(tr("You're clear. Tasks for you show up here after each meeting."));
    m_header->setAction(tr("All tasks"), [nav = QPointer(&data.nav())] {
        if (nav)
            nav->setSection(MainNavigation::Section::Tasks);
    });
    // The count follows the rows as they come and go.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(data.openTasks(), signal, this, &TasksSection::refresh);
    // Connected apart from the loop because modelReset takes no row arguments, so its pointer type
    // differs from the two above.
    connect(data.openTasks(), &QAbstractItemModel::modelReset, this, &TasksSection::refresh);
    refresh();
}


void TasksSection::refresh() {
    const int open = m_data.openTasks()->rowCount();
    // With no open tasks the trailing text is removed rather than reading "0 open"; the empty line
    // takes over.
    m_header->setTrailing(open > 0 ? std::optional(tr("%n open", nullptr, open)) : std::nullopt);
    m_rows->setVisible(open > 0);
    m_empty->setVisible(open == 0);
}

// ---- Latest recap ----

LatestRecapSection::LatestRecapSection(HomeData &data, QWidget *parent)
    : QWidget(parent), m_data(data), m_header(new HomeSectionHeader(tr("Latest recap"), this)),
      m_open(new ClickArea(this)) {
    QVBoxLayout *column = stack(this, 6);
    QVBoxLayout *texts = stack(m_open, 4);
    m_title = HomeLook::text(TextStyles::callout(QFont::DemiBold), 1, {}, m_open);
    m_summary = HomeLook::text(TextStyles::callout(), 3, HomeLook::ink(HomeColor::Muted), m_open);
    texts->addWidget(m_title);
    texts->addWidget(m_summary);
    // Looks the recap up at click time, so one callback serves both the header and the text area
    // and opens whichever meeting is latest by then. With no recap a click does nothing.
    auto open = [this] {
        if (m_data.latestRecap())
            m_data.nav().openMeeting(m_data.latestRecap()->id);
    };
    m_header->setAction(tr("Open"), open);
    connect(m_open, &ClickArea::clicked, this, open);
    column->addWidget(m_header);
    column->addWidget(m_open);
    refresh();
}

QString LatestRecapSection::titleText() const { return m_title->text(); }
QString LatestRecapSection::summaryText() const { return m_summary->text(); }

void LatestRecapSection::refresh() {
    // Without a meeting the header and texts keep their previous content.
    const std::optional<MeetingRecord> &meeting = m_data.latestRecap();
    if (!meeting)
        return;
    m_header->setTrailing(DateStyle::relativeNamed(meeting->startedAt, m_data.now()));
    m_title->setText(meeting->displayTitle());
    // A meeting without a summary clears the text, so the previous meeting's summary can't stay
    // under the new title.
    m_summary->setText(meeting->summary ? meeting->summary->summary : QString());
}

// ---- Answer coaching ----

CoachingSection::CoachingSection(HomeData &data, QWidget *parent)
    : QWidget(parent), m_data(data), m_header(new HomeSectionHeader(tr("Answer coaching"), this)), m_empty(muted(this)) {
    QVBoxLayout *column = stack(this, 10);
    column->addWidget(m_header);
    column->addWidget(m_empty);
    refresh();
}

CoachingCallout *CoachingSection::callout() const { return m_callout; }

QString CoachingSection::emptyText() const { return shownText(m_empty); }

void CoachingSection::refresh() {
    // A pair: the meeting first, then its review. Both IDs are compared below, since the card
    // belongs to one particular review of one particular meeting.
    const auto &review = m_data.coachingReview();
    if (review) {
        // The same review keeps its card (and whether it is open).
        if (m_callout && m_callout->meetingID() == review->first.id && m_callout->reviewID() == review->second.id) {
            m_callout->setReview(review->first, review->second);
        } else {
            // Deleting a null pointer is harmless, so the first review takes this path too.
            // Destroying the old card also takes it out of the layout.
            delete m_callout;
            m_callout = new CoachingCallout(m_data.model(), m_data.nav(), review->first, review->second, this);
            // Index 0 is the header, so the card lands right below it and pushes the empty line
            // down to index 2.
            static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_callout);
        }
    } else {
        delete m_callout;
    }
    m_empty->setVisible(!review);
    // Set even while hidden, so the wording already matches the microphone setting when the line
    // appears.
    m_empty->setText(m_data.model().settings()->transcribeMic()
                         ? tr("After meetings where you're asked questions, you'll get feedback on your answers here.")
                         : tr("Turn on \u201CTranscribe my microphone\u201D in Profile & Settings to get feedback on your "
                              "answers."));
}

// ---- What Doduvadiv learned ----

LearnedSection::LearnedSection(HomeData &data, QWidget *parent)
    : QWidget(parent), m_data(data), m_header(new HomeSectionHeader(tr("What Doduvadiv learned"), this)),
      m_notice(new QWidget(this)), m_progress(new ProgressLine(tr("Looking back over your meetings\u2026"), this)),
      m_review(new QWidget(this)), m_lessonsToggle(new QToolButton(m_review)), m_lessons(new QWidget(m_review)),
      m_empty(muted(this)) {
    QVBoxLayout *column = stack(this, 10);
    auto *notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(6);
    auto *check = new QLabel(m_notice);
    check->setPixmap(Symbols::pixmap(QStringLiteral("checkmark.circle"), 13, HomeColors::color(HomeColor::Muted, palette()),
                                     devicePixelRatioF()));
    ClampedText *noticeText = muted(m_notice);
    noticeText->setText(
        tr("Nothing new to learn: no meetings since the last review. It runs again after your next ones."));
    notice->addWidget(check, 0, Qt::AlignTop);
    notice->addWidget(noticeText, 1);
    // refresh() animates this effect's opacity, so it has to be in place before the first call at
    // the end of the constructor. The widget owns it.
    m_notice->setGraphicsEffect(new QGraphicsOpacityEffect(m_notice));
    m_notice->hide();

    QVBoxLayout *review = stack(m_review, 10);
    m_summary = HomeLook::text(TextStyles::callout(), 0, {}, m_review);
    m_counts = HomeLook::text(TextStyles::caption(), 0, HomeLook::ink(HomeColor::Muted), m_review);
    m_lessonsToggle->setCheckable(true);
    m_lessonsToggle->setAutoRaise(true);
    m_lessonsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_lessonsToggle->setArrowType(Qt::RightArrow);
    m_lessonsToggle->setFont(TextStyles::caption(QFont::Medium));
    // The toggle's checked state is the single record of open or closed. refresh() never changes
    // it, so an opened list stays open when the review is updated.
    connect(m_lessonsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_lessonsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_lessons->setVisible(open);
    });
    auto *lessons = stack(m_lessons, 4);
    // Replaces the zero margins from stack() with a 4-pixel gap under the toggle.
    lessons->setContentsMargins(0, 4, 0, 0);
    m_lessons->hide();
    review->addWidget(m_summary);
    review->addWidget(m_counts);
    review->addWidget(m_lessonsToggle, 0, Qt::AlignLeft);
    review->addWidget(m_lessons);

    column->addWidget(m_header);
    column->addWidget(m_notice);
    column->addWidget(m_progress);
    column->addWidget(m_review);
    column->addWidget(m_empty);
    refresh();
}

bool LearnedSection::noticeShown() const { return !m_notice->isHidden(); }
// Hiding m_review does not mark its children as hidden themselves, so shownText() alone would
// still return the old text.
QString LearnedSection::summaryText() const { return m_review->isHidden() ? QString() : shownText(m_summary); }
QString LearnedSection::countsText() const { return m_review->isHidden() ? QString() : shownText(m_counts); }
bool LearnedSection::lessonsOpen() const { return !m_lessons->isHidden(); }
QString LearnedSection::emptyText() const { return shownText(m_empty); }

QStringList LearnedSection::lessonTexts() const {
    QStringList out;
    for (const ClampedText *t : m_lessonTexts)
        out << t->text();
    return out;
}

void LearnedSection::refresh() {
    AppModel &model = m_data.model();
    DailyReviewRun *run = model.dailyReview();
    const std::optional<DailyReview> &latest = m_data.latestReview();
    const bool reviewing = run->reviewingDay();
    m_header->setTrailing(latest ? std::optional(DateStyle::relativeNamed(latest->date, m_data.now())) : std::nullopt);
    // A review can be started only when none is running and a provider is configured.
    if (reviewing || !model.providers()->isConfigured())
        m_header->setAction(std::nullopt);
    else
        m_header->setAction(tr("Review now"), [this] {
            // The scope is read on click, so the review covers the space selected then, not the
            // one at the last refresh.
            m_data.model().dailyReview()->reviewDayNow(m_data.scope());
        });

    const bool notice = run->reviewNothingNew() && !reviewing;
    // Compared with what is on screen, so a refresh that changes nothing starts no fade.
    if (notice != !m_notice->isHidden()) {
        auto *fade = new QPropertyAnimation(m_notice->graphicsEffect(), "opacity", m_notice);
        fade->setDuration(200);
        fade->setStartValue(notice ? 0.0 : 1.0);
        fade->setEndValue(notice ? 1.0 : 0.0);
        // Fading in needs the widget visible from the start; fading out hides it only at the end,
        // or the fade would never be seen.
        if (notice)
            m_notice->show();
        else
            connect(fade, &QPropertyAnimation::finished, m_notice, &QWidget::hide);
        // The animation deletes itself when done; as a child of m_notice it also goes if the
        // section is destroyed midway.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // Exactly one of these three is visible: a running review hides the previous result as well as
    // the empty text.
    m_progress->setVisible(reviewing);
    m_review->setVisible(!reviewing && latest);
    m_empty->setVisible(!reviewing && !latest);
    if (latest) {
        m_summary->setText(latest->summary);
        m_summary->setVisible(!latest->summary.isEmpty());
        m_counts->setText(HomeRules::reviewCounts(*latest));
        // Tests the finished text, so a review with nothing to count leaves no blank line.
        m_counts->setVisible(!m_counts->text().isEmpty());
        m_lessonsToggle->setVisible(!latest->lessons.isEmpty());
        m_lessonsToggle->setText(tr("How hints and answers will change (%1)").arg(latest->lessons.size()));
        // Labels are rebuilt only when the lessons differ from those last shown; an ordinary
        // refresh keeps them.
        if (m_lessonSource != latest->lessons) {
            m_lessonSource = latest->lessons;
            // Deleting the labels also removes them from the layout. The list must be cleared
            // right after, as lessonTexts() would otherwise follow dangling pointers.
            qDeleteAll(m_lessonTexts);
            m_lessonTexts.clear();
            for (const QString &lesson : latest->lessons) {
                ClampedText *t = HomeLook::text(TextStyles::caption(), 0, {}, m_lessons);
                t->setText(QStringLiteral("\u2022 ") + lesson);
                m_lessons->layout()->addWidget(t);
                m_lessonTexts << t;
            }
        }
    } else if (!m_data.scope() || run->dailyReviews().empty()) {
        // The general explanation, for when no space is selected or no review exists at all. Once
        // there are reviews but none for the selected space, the other branch explains that
        // instead.
        m_empty->setText(model.settings()->learnDaily()
                             ? tr("Each evening Doduvadiv looks back over the day's meetings and chats, fixes what it got "
                                  "wrong and learns what to skip. What it learned shows here.")
                             : tr("Turn on \u201CLearn from each day\u201D in Profile & Settings so Doduvadiv improves from "
                                  "your meetings."));
    } else {
        m_empty->setText(tr("Nothing learned from this space's meetings yet. Each space gets its own review, from its "
                            "own meetings."));
    }
}

// ---- Words to learn ----

namespace {
// Has no setter: whoever changes the rating must call update() for the new colour to be painted.
class Dot : public QWidget {
public:
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedSize(6, 6); }
    Hint::Rating rating = Hint::Rating::ProbablyKnown;
    QColor color() const {
        switch (rating) {
        case Hint::Rating::LikelyNew:
            return NamedColors::color(NamedColor::Orange, palette());
        case Hint::Rating::MaybeNew:
            return NamedColors::color(NamedColor::Indigo, palette());
        // Leaves the switch for the neutral colour below, which also serves any value not named
        // here.
        case Hint::Rating::ProbablyKnown:
            break;
        }
        return NamedColors::color(NamedColor::SecondaryLabel, palette());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color());
        p.drawEllipse(rect());
    }
};
} // namespace

WordRow::WordRow(HomeData &data, const TermEntry &entry, QWidget *parent)
    : HoverRow(parent), m_data(data), m_entry(entry) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(8);
    m_term = HomeLook::text(TextStyles::callout(QFont::DemiBold), 1);
    m_explanation = HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(HomeColor::Muted));
    // The dot sits so that the term's baseline falls 1 point above its bottom.
    auto *dotBox = new QWidget(this);
    auto *dotColumn = new QVBoxLayout(dotBox);
    // With an ascent of 14 the margin is 14 + 1 - 6 = 9, so the 6-pixel dot spans 9 to 15 and the
    // baseline at 14 is 1 above its bottom. The lower bound of 0 matters for fonts with an ascent
    // under 5.
    dotColumn->setContentsMargins(0, std::max(0, QFontMetrics(m_term->font()).ascent() + 1 - 6), 0, 0);
    m_dot = new Dot(dotBox);
    dotColumn->addWidget(m_dot);
    dotColumn->addStretch(1);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(m_term);
    texts->addWidget(m_explanation);
    row->addWidget(dotBox, 0, Qt::AlignTop);
    // The two texts were made without a parent; adding their layout to the row's makes them
    // children of this widget, which then owns them.
    row->addLayout(texts, 1);
    m_know = new HoverButton(QStringLiteral("checkmark"), tr("I know this"), this);
    // Passes m_entry as it is on click, so a row that has since been given another term marks the
    // one it shows.
    connect(m_know, &HoverButton::clicked, this, [this] { m_data.model().knownTerms()->markKnown(m_entry, true); });
    row->addWidget(m_know);
    setEntry(entry);
}

// Runs from the constructor and again when the row is reused, so everything that depends on the
// entry must be set here.
void WordRow::setEntry(const TermEntry &entry) {
    m_entry = entry;
    // m_dot is kept as a plain widget because Dot is local to this source file. The cast holds
    // since the constructor puts nothing else there.
    static_cast<Dot *>(m_dot)->rating = entry.rating;
    m_dot->update();
    m_term->setText(entry.term);
    m_explanation->setText(entry.explanation);
}

QString WordRow::termText() const { return m_term->text(); }
QColor WordRow::dotColor() const { return static_cast<const Dot *>(m_dot)->color(); }

WordsSection::WordsSection(HomeData &data, QWidget *parent) : ListSection(data, tr("Words to learn"), 10, parent) {
    // The row takes HomeData itself, not the model and navigation as the others do, because its
    // button reaches the known terms through it.
    setRows(LazyRows::column(
        data.words(), keyRole, HomeData::wordRows,
        [&data](int row, QWidget *parent) -> QWidget * { return new WordRow(data, data.words()->rows()[size_t(row)], parent); },
        [&data](QWidget *w, int row) { static_cast<WordRow *>(w)->setEntry(data.words()->rows()[size_t(row)]); }, this));
    m_empty->setText(tr("New terms from your meetings appear here until you mark them known."));
    m_header->setAction(tr("Glossary"), [nav = QPointer(&data.nav())] {
        if (nav)
            nav->setSection(MainNavigation::Section::Glossary);
    });
    refresh();
}

void WordsSection::refresh() {
    const int count = m_data.toLearnCount();
    // Four words get no trailing text, five give "5 in all".
    m_header->setTrailing(count >= 5 ? std::optional(tr("%n in all", nullptr, count)) : std::nullopt);
    // Visibility follows the total left to learn, not the number of rows in the model.
    m_rows->setVisible(count > 0);
    m_empty->setVisible(count == 0);
}

} // namespace doduvadiv::app
