/*
 * Gathers what the home page shows from the app model and keeps it current. Change signals go to
 * scheduleUpdate(), which turns a burst of them into one update() from the event loop. update()
 * reads most parts on the spot, while derive() works out deadlines and words to learn on the
 * background pool. Both paths end in showDerived(), so `updated` can fire twice for one change:
 * first with the lists at hand, then with the new ones. The inputs stored beside the derived lists
 * decide whether they may be shown and whether work has to start.
 */
#include "model/home/HomeData.h"

#include "model/AppModel.h"
#include "model/meetings/TaskListModel.h"
#include "model/navigation/MainNavigation.h"

#include "base/ThreadPools.h"
#include "records/SampleMeeting.h"
#include "records/TermIndex.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv {

HomeData::HomeData(AppModel &model, MainNavigation &nav, QObject *parent)
    : QObject(parent), m_model(&model), m_nav(&nav), m_scope(nav.space()),
      m_taskList(new TaskListModel(model.data(), this)), m_openTasks(new OpenTaskFilter(m_taskList, this)),
      m_upcoming(new KeyedRows<UpcomingMeeting>([](const UpcomingMeeting &m) { return m.id; },
                                                [](const UpcomingMeeting &m) { return m.title; }, this)),
      m_deadlines(new KeyedRows<Deadline::Item>([](const Deadline::Item &d) { return d.id(); },
                                                [](const Deadline::Item &d) { return d.deadline.what; }, this)),
      m_words(new KeyedRows<TermEntry>([](const TermEntry &t) { return t.key; },
                                       [](const TermEntry &t) { return t.term; }, this)) {
    m_openTasks->setScope(m_scope);
    auto later = [this] { scheduleUpdate(); };
    connect(model.meetings(), &MeetingList::meetingsChanged, this, later);
    WorkspaceData *data = model.data();
    connect(data, &WorkspaceData::workItemsChanged, this, later);
    connect(data, &WorkspaceData::spacesChanged, this, later);
    // The profile's counter is part of DerivedFrom, so stepping it makes the next update work out
    // the words to learn again.
    connect(data, &WorkspaceData::profileChanged, this, [this] {
        ++m_profileRevision;
        scheduleUpdate();
    });
    AppModelCalendar *calendar = model.calendar();
    for (auto signal : {&AppModelCalendar::upcomingChanged, &AppModelCalendar::upcomingSourceChanged,
                        &AppModelCalendar::upcomingNoteChanged, &AppModelCalendar::loadingUpcomingChanged,
                        &AppModelCalendar::checkingGoogleCalendarChanged})
        connect(calendar, signal, this, later);
    connect(model.deadlines(), &Deadlines::readingDeadlinesChanged, this, later);
    AppSettings *settings = model.settings();
    connect(settings, &AppSettings::hiddenDeadlinesChanged, this, later);
    connect(settings, &AppSettings::transcribeMicChanged, this, later);
    connect(settings, &AppSettings::agentRevisionChanged, this, later);
    DailyReviewRun *review = model.dailyReview();
    connect(review, &DailyReviewRun::dailyReviewsChanged, this, later);
    connect(review, &DailyReviewRun::reviewingDayChanged, this, later);
    connect(review, &DailyReviewRun::reviewNothingNewChanged, this, later);
    connect(model.coaching(), &Coaching::coachingChanged, this, later);
    connect(model.briefings(), &Briefings::briefingsChanged, this, later);
    connect(model.briefings(), &Briefings::workChanged, this, later);
    connect(model.providers(), &ProviderSettings::providerChanged, this, later);
    connect(model.providers(), &ProviderSettings::keyPresenceChanged, this, later);
    connect(model.providers(), &ProviderSettings::modelRevisionChanged, this, later);
    connect(&nav, &MainNavigation::spaceChanged, this, later);
    // Called directly so that the getters have values as soon as the constructor returns; nobody
    // outside can have connected to `updated` by then.
    update();
}

namespace {
// A new scope starts a list over, else its rows change by id.
template <typename Rows, typename Items> void showRows(Rows *rows, const Items &next, bool scopeChanged) {
    // Emptying the rows first keeps an item that is in both scopes from being treated as a row
    // that stayed.
    if (scopeChanged)
        rows->update({});
    rows->update(next);
}
} // namespace

void HomeData::scheduleUpdate() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // A direct update() in the meantime has cleared the flag and done the work, so the timer
        // then has nothing left to do.
        if (m_scheduled)
            update();
    });
}

std::optional<QString> HomeData::spaceName() const {
    if (!m_scope || !m_model)
        return std::nullopt;
    // The selected space may no longer be found, in which case there is no name rather than an
    // empty one.
    if (const auto space = m_model->workspaceItems()->space(m_scope))
        return space->name;
    return std::nullopt;
}

bool HomeData::anyUpcoming() const { return m_model && !m_model->calendar()->upcoming().empty(); }

void HomeData::update() {
    // Cleared before any input is read, so a change signalled while this runs can schedule another
    // update.
    m_scheduled = false;
    if (!m_model || !m_nav)
        return;
    ++m_updates;
    AppModel &model = *m_model;
    // One moment is taken for the whole pass, so the strip and the deadlines measure from the same
    // "now".
    m_now = model.now();
    // Compared before m_scope is overwritten on the next line; showRows() needs to know whether
    // the rows belong to another scope.
    const bool scopeChanged = m_nav->space() != m_scope;
    m_scope = m_nav->space();
    m_openTasks->setScope(m_scope);

    // The meetings of the scope: the shared list itself when all spaces show.
    const MeetingSnapshotPtr all = model.workspaceItems()->visibleMeetings();
    std::vector<MeetingRecord> inSpace;
    if (m_scope)
        inSpace = model.workspaceItems()->meetings(m_scope);
    // A reference avoids copying the full list; `all` keeps the snapshot alive meanwhile. With a
    // scope it refers to inSpace, which is moved from when derive() is called, so `meetings` must
    // not be read after that.
    const std::vector<MeetingRecord> &meetings = m_scope ? inSpace : all->meetings;

    const std::vector<WorkItem> tasks = model.workspaceItems()->tasks(m_scope);
    m_strip = HomeRules::weekStrip(meetings, tasks, m_now);
    // True for an empty list as well, which is how a scope without meetings counts as only the
    // sample.
    m_onlySample = std::all_of(meetings.begin(), meetings.end(),
                               [](const MeetingRecord &m) { return SampleMeeting::isSample(m); });

    m_latestRecap.reset();
    // The first meeting in list order that has a summary is taken, so which one counts as latest
    // rests on the order of the list.
    for (const MeetingRecord &m : meetings)
        if (m.summary) {
            m_latestRecap = m;
            break;
        }
    const auto reviews = model.coaching()->recentReviews(m_scope, 1);
    m_coaching = reviews.empty() ? std::nullopt : std::optional(reviews.front());
    m_latestReview = model.dailyReview()->latestDailyReview(m_scope);

    std::vector<UpcomingMeeting> upcoming = model.calendar()->upcoming(m_scope);
    if (upcoming.size() > size_t(upcomingRows))
        upcoming.resize(upcomingRows);
    showRows(m_upcoming, upcoming, scopeChanged);

    // The local date is among the inputs because the deadline window moves with the day: the first
    // update after midnight finds a different key.
    const DerivedFrom from{model.meetings()->revision(), model.settings()->hiddenDeadlines(), m_scope,
                           m_now.toLocalTime().date(), m_profileRevision};
    // Work starts only when the inputs differ from those of the finished lists and from those of
    // the run under way, so unrelated changes do not repeat it. Without a scope the pointer shares
    // ownership of the whole snapshot while pointing at its meetings, which spares a copy and
    // keeps them alive on the pool.
    if (m_derivedFrom != from && m_deriving != from)
        derive(from, m_scope ? std::make_shared<const std::vector<MeetingRecord>>(std::move(inSpace))
                             : std::shared_ptr<const std::vector<MeetingRecord>>(all, &all->meetings));
    showDerived(scopeChanged);
}

void HomeData::showDerived(bool scopeChanged) {
    // Until the new lists are in, the scope's last ones stay; another scope's never show.
    const bool ours = m_derivedFrom && m_derivedFrom->scope == m_scope;
    std::vector<Deadline::Item> deadlines = ours ? m_derived.deadlines : std::vector<Deadline::Item>();
    // Counted before the cut: with 12 deadlines the count is 12 and five rows show.
    m_deadlineCount = int(deadlines.size());
    if (deadlines.size() > size_t(deadlineRows))
        deadlines.resize(deadlineRows);
    const std::vector<TermEntry> none;
    const std::vector<TermEntry> &toLearn = ours ? m_derived.toLearn : none;
    m_toLearnCount = int(toLearn.size());
    // The smaller of the two bounds keeps the range inside the list: six words give four rows, two
    // words give two.
    const std::vector<TermEntry> words(toLearn.begin(), toLearn.begin() + std::min<qsizetype>(wordRows, toLearn.size()));
    showRows(m_deadlines, deadlines, scopeChanged);
    showRows(m_words, words, scopeChanged);
    Q_EMIT updated();
}

void HomeData::derive(const DerivedFrom &from, std::shared_ptr<const std::vector<MeetingRecord>> meetings) {
    m_deriving = from;
    // Runs are not cancelled. Each takes a number, and a result whose number is no longer the last
    // is dropped.
    const quint64 ask = ++m_derivations;
    auto *watcher = new QFutureWatcher<Derived>(this);
    // Connected before setFuture(), so a run that ends quickly is not missed. The watcher is a
    // child of this object and goes with it, so the handler cannot run on a destroyed HomeData.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ask, from] {
        watcher->deleteLater();
        if (ask != m_derivations) // a newer one is under way
            return;
        m_deriving.reset();
        // Set together with m_derived, since showDerived() goes by this scope to tell whose lists
        // they are.
        m_derivedFrom = from;
        m_derived = watcher->future().takeResult();
        // No fresh start is needed here: if the scope changed, update() has already emptied the
        // rows.
        showDerived(false);
    });
    // The task holds its own copies or shared ownership of its inputs and does not touch this
    // object, which may change or be destroyed on the main thread while it runs.
    watcher->setFuture(QtConcurrent::run(
        &ThreadPools::background(),
        [meetings = std::move(meetings), profile = m_model->data()->profile(), now = m_now, hidden = from.hidden] {
            Derived d;
            d.deadlines = Deadline::upcoming(*meetings, now, deadlineDaysAhead, deadlineDaysBack, hidden);
            d.toLearn = TermIndex::toLearn(TermIndex::build(*meetings, profile), now, toLearnLimit);
            return d;
        }));
}

} // namespace doduvadiv
