#include "model/meetings/MeetingsFilter.h"
#include "base/ThreadPools.h"

#include <QScopedValueRollback>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv {

namespace {
// Older versions kept beyond the list's size before they are let go.
constexpr qsizetype slack = 64;

// A thread of its own: a keystroke's match never queues behind the
// background's reading and indexing (one match runs at a time).
QThreadPool &matchPool() {
    static QThreadPool &pool = ThreadPools::create(1);
    return pool;
}
} // namespace

MeetingsFilter::MeetingsFilter(MeetingListModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(source);
    setDynamicSortFilter(true);
    connect(source, &QAbstractItemModel::modelReset, this, &MeetingsFilter::foldAhead);
    connect(source, &QAbstractItemModel::rowsInserted, this, &MeetingsFilter::foldSoon);
    connect(source, &QAbstractItemModel::dataChanged, this, &MeetingsFilter::foldSoon);
    foldAhead();
}

void MeetingsFilter::setSpace(const std::optional<QString> &space) {
    if (space == m_space)
        return;
    m_space = space;
    invalidateFilter();
}

void MeetingsFilter::setSearch(const QString &search) {
    if (search == m_search)
        return;
    m_search = search;
    m_latest->store(++m_searchNumber, std::memory_order_relaxed);
    // No search keeps every meeting: nothing to match.
    if (search.isEmpty()) {
        apply(search, QString(), {}, {});
        return;
    }
    matchOnPool();
}

void MeetingsFilter::matchOnPool() {
    if (m_matching || !m_source->list())
        return;
    // The pool may be done before the event loop has handed its folds over.
    takeFolded();
    Matched job{m_searchNumber, m_search, m_search.toLower(), {}, {}, {}};
    // A longer search holds the shorter one: what left that out stays out.
    QHash<quint64, bool> narrowed;
    if (!m_loweredApplied.isEmpty() && job.lowered.contains(m_loweredApplied))
        narrowed = m_holds;
    // The search shown, judged again after meetings changed: the verdicts its
    // rows show, so a pass that flips none leaves the rows alone.
    const bool again = !m_loweredApplied.isEmpty() && m_search == m_applied;
    QHash<quint64, bool> shownHolds = again ? m_holds : QHash<quint64, bool>();
    QHash<QString, bool> shownByID = again ? m_holdsByID : QHash<QString, bool>();
    auto *watcher = new QFutureWatcher<Matched>(this);
    m_matching = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, &MeetingsFilter::takeMatched);
    watcher->setFuture(QtConcurrent::run(
        &matchPool(),
        [snapshot = m_source->list()->snapshot(), folds = m_folded, narrowed = std::move(narrowed), latest = m_latest,
         job = std::move(job), again, shownHolds = std::move(shownHolds), shownByID = std::move(shownByID)]() mutable {
            const std::size_t n = snapshot->meetings.size();
            job.holds.reserve(qsizetype(n));
            job.byID.reserve(qsizetype(n));
            job.sameRows = again;
            for (std::size_t i = 0; i < n; ++i) {
                // Typed over: the result would be dropped, and the next search waits for this one.
                if (i % 64 == 0 && latest->load(std::memory_order_relaxed) != job.number)
                    break;
                const quint64 stamp = snapshot->stamps[i];
                const MeetingRecord &m = snapshot->meetings[i];
                bool holds = false;
                if (const auto before = narrowed.constFind(stamp); before == narrowed.cend() || *before) {
                    auto kept = folds.constFind(stamp);
                    if (kept == folds.cend())
                        kept = job.folded.insert(stamp, Folded{MeetingRules::searchKey(m)});
                    holds = MeetingRules::matchesKey(kept->key, job.lowered);
                }
                job.holds.insert(stamp, holds);
                job.byID.insert(m.id, holds);
                if (job.sameRows) {
                    // As filterAcceptsRow shows it: by its version, else by the meeting.
                    if (const auto shown = shownHolds.constFind(stamp); shown != shownHolds.cend())
                        job.sameRows = *shown == holds;
                    else
                        job.sameRows = shownByID.value(m.id, !holds) == holds;
                }
            }
            // Let go here: while the list is held, a change to it copies the whole list.
            snapshot.reset();
            return std::move(job);
        }));
}

void MeetingsFilter::takeMatched() {
    if (!m_matching)
        return;
    Matched matched = m_matching->result();
    std::exchange(m_matching, nullptr)->deleteLater();
    keep(matched.folded);
    if (matched.number != m_searchNumber) {
        // Typed over meanwhile: only the latest search is shown.
        if (!m_search.isEmpty())
            matchOnPool();
        return;
    }
    apply(matched.search, std::move(matched.lowered), std::move(matched.holds), std::move(matched.byID),
          matched.sameRows);
    if (!m_ahead)
        matchAgain();
}

void MeetingsFilter::apply(const QString &search, QString lowered, QHash<quint64, bool> holds, QHash<QString, bool> byID,
                           bool sameRows) {
    m_applied = search;
    m_loweredApplied = std::move(lowered);
    m_holds = std::move(holds);
    m_holdsByID = std::move(byID);
    // Every row shows the verdict it had: no layout change for the list to
    // read every row again (a clean-up pass judges hundreds again, slice by slice).
    if (sameRows) {
        trim();
        Q_EMIT searchApplied();
        return;
    }
    {
        // One layout change, not a removal and an insertion for each block of
        // rows that left or came back: the list reads its rows once.
        const QScopedValueRollback applying(m_applying, true);
        invalidate();
    }
    trim();
    Q_EMIT searchApplied();
}

const MeetingRecord &MeetingsFilter::meeting(int row) const { return m_source->meeting(mapToSource(index(row, 0)).row()); }

quint64 MeetingsFilter::stamp(int row) const { return m_source->stamp(mapToSource(index(row, 0)).row()); }

int MeetingsFilter::inSpaceCount() const {
    int n = 0;
    for (int r = 0, count = m_source->rowCount(); r < count; ++r)
        n += inSpace(m_source->meeting(r)) ? 1 : 0;
    return n;
}

bool MeetingsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    if (!inSpace(m_source->meeting(sourceRow)))
        return false;
    if (m_loweredApplied.isEmpty())
        return true;
    // Looked up read-only: the table may still share its data with the pool's
    // result, which a writing lookup would copy whole.
    const quint64 stamp = m_source->stamp(sourceRow);
    if (const auto it = m_holds.constFind(stamp); it != m_holds.cend())
        return *it;
    // A version the pool did not see: one changed since keeps its earlier
    // verdict until the pool has judged it; one added since is judged here.
    const MeetingRecord &meeting = m_source->meeting(sourceRow);
    if (const auto it = m_holdsByID.constFind(meeting.id); it != m_holdsByID.cend()) {
        judgeAgain();
        return *it;
    }
    return *m_holds.insert(stamp, MeetingRules::matchesKey(folded(sourceRow).key, m_loweredApplied));
}

void MeetingsFilter::judgeAgain() const {
    m_judgeAgain = true;
    foldSoon();
}

void MeetingsFilter::foldSoon() const {
    // Once for a run of changes (a pass may replace every meeting): the new
    // versions are folded with their word counts on the background pool, not
    // by the next keystroke's match, then matched again if a search waits.
    if (std::exchange(m_foldPending, true))
        return;
    auto *self = const_cast<MeetingsFilter *>(this);
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->m_foldPending = false;
            // One running folds the list as it was: again once it is in.
            if (self->m_ahead)
                self->m_foldAgain = true;
            else
                self->foldAhead();
            if (!self->m_ahead)
                self->matchAgain();
        },
        Qt::QueuedConnection);
}

void MeetingsFilter::matchAgain() {
    // A running match may have read the list before the change: once it is in.
    if (!m_judgeAgain || m_matching)
        return;
    m_judgeAgain = false;
    if (!m_loweredApplied.isEmpty())
        matchOnPool();
}

const MeetingsFilter::Folded &MeetingsFilter::folded(int sourceRow) const {
    const quint64 stamp = m_source->stamp(sourceRow);
    auto it = m_folded.constFind(stamp);
    if (it == m_folded.cend())
        it = m_folded.insert(stamp, Folded{MeetingRules::searchKey(m_source->meeting(sourceRow))});
    return *it;
}

qint64 MeetingsFilter::wordCount(int row) const {
    const int sourceRow = mapToSource(index(row, 0)).row();
    const quint64 stamp = m_source->stamp(sourceRow);
    // Counted on the pool with the folds; a version it has not seen yet is
    // counted here, without folding it.
    if (const auto it = m_folded.constFind(stamp); it != m_folded.cend() && it->words >= 0)
        return it->words;
    auto counted = m_words.constFind(stamp);
    if (counted == m_words.cend())
        counted = m_words.insert(stamp, m_source->meeting(sourceRow).wordCount());
    return *counted;
}

void MeetingsFilter::foldAhead() {
    const MeetingList *list = m_source->list();
    if (!list || list->meetings().empty())
        return;
    if (m_ahead)
        m_ahead->deleteLater();
    auto *watcher = new QFutureWatcher<Folds>(this);
    m_ahead = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, &MeetingsFilter::takeFolded);
    // Only the versions not folded and counted yet.
    watcher->setFuture(QtConcurrent::run(&ThreadPools::background(), [snapshot = list->snapshot(), known = m_folded]() mutable {
        Folds out;
        out.reserve(qsizetype(snapshot->meetings.size()));
        for (std::size_t i = 0; i < snapshot->meetings.size(); ++i) {
            const quint64 stamp = snapshot->stamps[i];
            if (const auto kept = known.constFind(stamp); kept != known.cend() && kept->words >= 0)
                continue;
            const MeetingRecord &m = snapshot->meetings[i];
            out.insert(stamp, Folded{MeetingRules::searchKey(m), m.wordCount()});
        }
        known = {};
        // Let go here: while the list is held, a change to it copies the whole list.
        snapshot.reset();
        return out;
    }));
}

void MeetingsFilter::takeFolded() {
    if (!m_ahead || !m_ahead->isFinished())
        return;
    const Folds batch = m_ahead->result();
    std::exchange(m_ahead, nullptr)->deleteLater();
    keep(batch);
    trim();
    if (std::exchange(m_foldAgain, false))
        foldAhead();
    if (!m_ahead)
        matchAgain();
}

void MeetingsFilter::keep(const Folds &folds) {
    // What the main thread folded meanwhile stays (a version folded twice is
    // the same), and gets a word count it lacked.
    for (auto it = folds.cbegin(); it != folds.cend(); ++it) {
        const auto kept = m_folded.constFind(it.key());
        if (kept == m_folded.cend())
            m_folded.insert(it.key(), it.value());
        else if (kept->words < 0 && it->words >= 0)
            m_folded[it.key()].words = it->words;
    }
}

void MeetingsFilter::trim() {
    const MeetingList *list = m_source->list();
    const int rows = list ? std::min(m_source->rowCount(), int(list->meetings().size())) : 0;
    if (m_folded.size() <= rows + slack && m_holds.size() <= rows + slack && m_words.size() <= slack)
        return;
    Folds kept;
    QHash<quint64, bool> holds;
    QHash<quint64, qint64> words;
    kept.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        const quint64 stamp = m_source->stamp(r);
        if (const auto it = m_folded.constFind(stamp); it != m_folded.cend())
            kept.insert(it.key(), it.value());
        if (const auto it = m_holds.constFind(stamp); it != m_holds.cend())
            holds.insert(it.key(), it.value());
        if (const auto it = m_words.constFind(stamp); it != m_words.cend())
            words.insert(it.key(), it.value());
    }
    m_folded = std::move(kept);
    m_holds = std::move(holds);
    m_words = std::move(words);
}

} // namespace doduvadiv
