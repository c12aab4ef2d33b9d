#include "model/meetings/MeetingsFilter.h"

#include "model/meetings/MeetingRules.h"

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
    return inSpace(m) && MeetingRules::matches(m, m_search);
}

} // namespace doduvadiv
