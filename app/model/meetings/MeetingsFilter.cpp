#include "model/meetings/MeetingsFilter.h"

namespace doduvadiv {

MeetingsFilter::MeetingsFilter(MeetingListModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(source);
    setDynamicSortFilter(true);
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
    m_loweredSearch = search.toLower();
    invalidateFilter();
}

const MeetingRecord &MeetingsFilter::meeting(int row) const { return m_source->meeting(mapToSource(index(row, 0)).row()); }

int MeetingsFilter::inSpaceCount() const {
    int n = 0;
    for (int r = 0, count = m_source->rowCount(); r < count; ++r)
        n += inSpace(m_source->meeting(r)) ? 1 : 0;
    return n;
}

bool MeetingsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    const MeetingRecord &m = m_source->meeting(sourceRow);
    return inSpace(m) && (m_search.isEmpty() || MeetingRules::matchesKey(folded(m).key, m_loweredSearch));
}

MeetingsFilter::Folded &MeetingsFilter::folded(const MeetingRecord &meeting) const {
    const MeetingList *list = m_source->list();
    auto it = m_folded.find(meeting.id);
    if (it == m_folded.end() || !list || list->changedSince(meeting.id, it->revision))
        it = m_folded.insert(meeting.id, Folded{list ? list->revision() : 0, MeetingRules::searchKey(meeting)});
    return *it;
}

qint64 MeetingsFilter::wordCount(const MeetingRecord &meeting) const {
    Folded &f = folded(meeting);
    if (f.words < 0)
        f.words = meeting.wordCount();
    return f.words;
}

} // namespace doduvadiv
