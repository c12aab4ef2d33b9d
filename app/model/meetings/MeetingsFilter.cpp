#include "model/meetings/MeetingsFilter.h"
#include "base/ThreadPools.h"

#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv {

namespace {
// Older versions kept beyond the list's size before they are let go.
constexpr qsizetype slack = 64;
} // namespace

MeetingsFilter::MeetingsFilter(MeetingListModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(source);
    setDynamicSortFilter(true);
    connect(source, &QAbstractItemModel::modelReset, this, &MeetingsFilter::foldAhead);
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
    const QString lowered = search.toLower();
    ++m_searchNumber;
    // Text that holds the longer search holds the shorter one too.
    if (m_loweredSearch.isEmpty() || !lowered.contains(m_loweredSearch))
        m_narrowedSince = m_searchNumber;
    m_search = search;
    m_loweredSearch = lowered;
    // The pool may be done before the event loop has handed its folds over.
    takeFolded();
    invalidateFilter();
    trim();
}

const MeetingRecord &MeetingsFilter::meeting(int row) const { return m_source->meeting(mapToSource(index(row, 0)).row()); }

int MeetingsFilter::inSpaceCount() const {
    int n = 0;
    for (int r = 0, count = m_source->rowCount(); r < count; ++r)
        n += inSpace(m_source->meeting(r)) ? 1 : 0;
    return n;
}

bool MeetingsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    if (!inSpace(m_source->meeting(sourceRow)))
        return false;
    if (m_search.isEmpty())
        return true;
    Folded &f = folded(sourceRow);
    if (f.rejectedIn >= m_narrowedSince && f.rejectedIn != 0)
        return false;
    if (MeetingRules::matchesKey(f.key, m_loweredSearch))
        return true;
    f.rejectedIn = m_searchNumber;
    return false;
}

MeetingsFilter::Folded &MeetingsFilter::folded(int sourceRow) const {
    const quint64 stamp = m_source->stamp(sourceRow);
    auto it = m_folded.find(stamp);
    if (it == m_folded.end())
        it = m_folded.insert(stamp, Folded{MeetingRules::searchKey(m_source->meeting(sourceRow))});
    return *it;
}

qint64 MeetingsFilter::wordCount(int row) const {
    const int sourceRow = mapToSource(index(row, 0)).row();
    Folded &f = folded(sourceRow);
    if (f.words < 0)
        f.words = m_source->meeting(sourceRow).wordCount();
    return f.words;
}

void MeetingsFilter::foldAhead() {
    const MeetingList *list = m_source->list();
    if (!list || list->meetings().empty())
        return;
    using Batch = QHash<quint64, Folded>;
    if (m_ahead)
        m_ahead->deleteLater();
    auto *watcher = new QFutureWatcher<Batch>(this);
    m_ahead = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, &MeetingsFilter::takeFolded);
    watcher->setFuture(QtConcurrent::run(&ThreadPools::background(), [snapshot = list->snapshot()]() mutable {
        Batch out;
        out.reserve(qsizetype(snapshot->meetings.size()));
        for (std::size_t i = 0; i < snapshot->meetings.size(); ++i) {
            const MeetingRecord &m = snapshot->meetings[i];
            out.insert(snapshot->stamps[i], Folded{MeetingRules::searchKey(m), m.wordCount()});
        }
        // Let go here: while the list is held, a change to it copies the whole list.
        snapshot.reset();
        return out;
    }));
}

void MeetingsFilter::takeFolded() {
    if (!m_ahead || !m_ahead->isFinished())
        return;
    // What the main thread folded meanwhile stays; a version folded twice is the same.
    const QHash<quint64, Folded> batch = m_ahead->result();
    std::exchange(m_ahead, nullptr)->deleteLater();
    for (auto it = batch.cbegin(); it != batch.cend(); ++it)
        if (!m_folded.contains(it.key()))
            m_folded.insert(it.key(), it.value());
    trim();
}

void MeetingsFilter::trim() {
    const MeetingList *list = m_source->list();
    const int rows = list ? std::min(m_source->rowCount(), int(list->meetings().size())) : 0;
    if (m_folded.size() <= rows + slack)
        return;
    QHash<quint64, Folded> kept;
    kept.reserve(rows);
    for (int r = 0; r < rows; ++r)
        if (const auto it = m_folded.constFind(m_source->stamp(r)); it != m_folded.cend())
            kept.insert(it.key(), it.value());
    m_folded = std::move(kept);
}

} // namespace doduvadiv
