/*
 * Keeps the glossary of one space up to date and narrows it for display. A change of meetings,
 * profile or space ends in rebuild(), which returns early while its key of revisions and space is
 * unchanged, and otherwise indexes the terms, folds their texts and hands them to the keyed rows.
 * The filter model sits on those rows and reads terms, folded texts and its remembered search
 * answers by the same source row number, so the three must stay in step.
 */
#include "model/glossary/GlossaryEntries.h"

#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/workspace/WorkspaceItems.h"

#include "records/TermIndex.h"

namespace doduvadiv {

GlossaryEntries::GlossaryEntries(Neighbours neighbours, std::optional<QString> space, QObject *parent)
    : QObject(parent), m_n(neighbours), m_space(std::move(space)),
      m_rows(new KeyedRows<TermEntry>([](const TermEntry &e) { return e.key; },
                                      [](const TermEntry &e) { return e.term; }, this)) {
    connect(m_n.meetings, &MeetingList::meetingsChanged, this, &GlossaryEntries::rebuild);
    // The counter is the profile's part of the key: without the step, rebuild() would find the key
    // unchanged and return.
    connect(m_n.data, &WorkspaceData::profileChanged, this, [this] {
        ++m_profileRevision;
        rebuild();
    });
    rebuild();
}

void GlossaryEntries::setSpace(std::optional<QString> space) {
    m_space = std::move(space);
    rebuild();
}

void GlossaryEntries::rebuild() {
    const Key key{m_n.meetings->revision(), m_profileRevision, m_space};
    if (m_built && *m_built == key)
        return;
    m_built = key;
    ++m_builds;
    const std::vector<TermEntry> entries = TermIndex::build(m_n.items->meetings(m_space), m_n.data->profile());
    // Folded before the rows change: rows arrive in their final places, and
    // the filter reads each as it comes.
    m_folded = GlossaryRules::FoldedEntries(entries);
    m_rows->update(entries);
    Q_EMIT rebuilt();
}

GlossaryFilterModel::GlossaryFilterModel(GlossaryEntries *entries, QObject *parent)
    : QSortFilterProxyModel(parent), m_entries(entries) {
    // Connected before the proxy's own handlers, which filter the changed rows.
    const auto forget = [this] { m_holds.clear(); };
    KeyedRows<TermEntry> *rows = entries->rows();
    connect(rows, &QAbstractItemModel::dataChanged, this, forget);
    // The answers are stored by row number, so they are dropped before the rows shift and a number
    // comes to mean another term.
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, forget);
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, forget);
    connect(rows, &QAbstractItemModel::rowsAboutToBeMoved, this, forget);
    connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, forget);
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, forget);
    setSourceModel(rows);
}

void GlossaryFilterModel::setFilter(GlossaryFilter filter) {
    if (filter == m_filter)
        return;
    m_filter = filter;
    invalidateFilter();
}

void GlossaryFilterModel::setSearch(const QString &search) {
    if (search == m_search)
        return;
    GlossaryRules::FoldedSearch next(search);
    const size_t count = m_entries->all().size();
    // Going from "ab" to "abc" keeps each 0, since a text without "ab" cannot hold "abc"; going
    // back to "ab" sets every row to -1.
    if (m_holds.size() == count && next.holds(m_foldedSearch)) {
        // Rows that held the shorter search are looked at again; those that did not stay out.
        for (qint8 &h : m_holds)
            if (h == 1)
                h = -1;
    } else {
        m_holds.assign(count, -1);
    }
    m_search = search;
    // Must be in place before invalidateFilter(), which sends the rows through holdsSearch() and
    // so reads this search.
    m_foldedSearch = std::move(next);
    invalidateFilter();
}

const TermEntry &GlossaryFilterModel::entry(int row) const {
    // `row` counts shown rows and must exist: an invalid index maps to -1, which the cast turns
    // into a huge position.
    return m_entries->all()[size_t(mapToSource(index(row, 0)).row())];
}

std::vector<TermEntry> GlossaryFilterModel::shown() const {
    std::vector<TermEntry> out;
    for (int r = 0; r < rowCount(); ++r)
        out.push_back(entry(r));
    return out;
}

bool GlossaryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    const TermEntry &e = m_entries->all()[size_t(sourceRow)];
    // The filter is asked first, so a row it drops costs no text search and its answer stays open.
    return GlossaryRules::keeps(e, m_filter) && holdsSearch(size_t(sourceRow));
}

bool GlossaryFilterModel::holdsSearch(size_t sourceRow) const {
    // An emptied m_holds no longer matches the row count; answers are then worked out on each call
    // and not stored, until setSearch() sizes it again.
    const bool kept = m_holds.size() == m_entries->all().size();
    if (kept && m_holds[sourceRow] >= 0)
        return m_holds[sourceRow] == 1;
    const bool holds = m_entries->folded().holds(sourceRow, m_foldedSearch);
    if (kept)
        m_holds[sourceRow] = holds ? 1 : 0;
    return holds;
}

} // namespace doduvadiv
