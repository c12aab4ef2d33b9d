/*
 * Presents the archive as rows without copying it: the list model keeps only a row count and reads
 * items straight from the workspace data. The data changes first and signals afterwards, so the
 * count is moved between the begin and end calls to catch up. The filter on top narrows the rows
 * by space and search text, and its own row numbers must be mapped back before an item is read.
 */
#include "model/workspace/ArchiveListModel.h"

#include "model/workspace/ArchiveRules.h"

namespace doduvadiv {

ArchiveListModel::ArchiveListModel(WorkspaceData *data, QObject *parent)
    : QAbstractListModel(parent), m_data(data), m_count(int(data->archive().size())) {
    connect(data, &WorkspaceData::artifactInserted, this, [this](int row) {
        // The archive already holds the new item while views are being told and still count the
        // old rows. With A, B becoming A, N, B, row 1 must still read B, so item() skips one place
        // from here until beginInsertRows returns.
        m_inserting = row;
        beginInsertRows(QModelIndex(), row, row);
        m_inserting = -1;
        ++m_count;
        endInsertRows();
    });
    connect(data, &WorkspaceData::artifactChanged, this, [this](const QString &id) {
        const std::vector<ArchiveItem> &archive = m_data->archive();
        // Bounded by both sizes, as the count can lag behind the archive.
        for (int row = 0; row < m_count && size_t(row) < archive.size(); ++row)
            if (archive[size_t(row)].id == id) {
                Q_EMIT dataChanged(index(row), index(row));
                return;
            }
    });
    // The artifact is gone from the archive already: the row count catches up.
    connect(data, &WorkspaceData::artifactRemoved, this, [this](const QString &, int row) {
        if (row >= m_count)
            return;
        beginRemoveRows(QModelIndex(), row, row);
        --m_count;
        endRemoveRows();
    });
    // The new count is taken inside the reset, when views have let go of their old rows.
    connect(data, &WorkspaceData::archiveReset, this, [this] {
        beginResetModel();
        m_count = int(m_data->archive().size());
        endResetModel();
    });
}

int ArchiveListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_count; }

// Doesn't check the range: callers pass a row below the row count.
const ArchiveItem &ArchiveListModel::item(int row) const {
    const int at = m_inserting >= 0 && row >= m_inserting ? row + 1 : row;
    return m_data->archive()[size_t(at)];
}

QVariant ArchiveListModel::data(const QModelIndex &index, int role) const {
    if (!m_data || !index.isValid() || index.parent().isValid() || index.row() >= m_count)
        return {};
    const ArchiveItem &a = item(index.row());
    switch (role) {
    case Qt::DisplayRole: return a.title;
    case IdRole: return a.id;
    case KindRole: return ArchiveItem::rawValue(a.kind);
    case CreatedAtRole: return a.createdAt;
    default: return {};
    }
}

QHash<int, QByteArray> ArchiveListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(KindRole, "kind");
    names.insert(CreatedAtRole, "createdAt");
    return names;
}

ArchiveFilter::ArchiveFilter(ArchiveListModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(source);
    // Makes the proxy test a row again when the source reports it changed, so a new title can show
    // or hide it.
    setDynamicSortFilter(true);
}

// An equal value returns early and spares testing all rows again.
void ArchiveFilter::setSpace(const std::optional<QString> &space) {
    if (space == m_space)
        return;
    m_space = space;
    invalidateFilter();
}

void ArchiveFilter::setSearch(const QString &search) {
    if (search == m_search)
        return;
    m_search = search;
    invalidateFilter();
}

// Takes a visible row: if rows 0 and 2 of the source pass, row 1 here reads source row 2.
const ArchiveItem &ArchiveFilter::item(int row) const { return m_source->item(mapToSource(index(row, 0)).row()); }

QString ArchiveFilter::id(int row) const { return item(row).id; }

QStringList ArchiveFilter::ids() const {
    QStringList out;
    for (int r = 0, n = rowCount(); r < n; ++r)
        out << id(r);
    return out;
}

// Searches only the rows that pass the filter, so a hidden artifact gives -1 like an unknown one.
int ArchiveFilter::rowOf(const QString &id) const {
    for (int r = 0, n = rowCount(); r < n; ++r)
        if (this->id(r) == id)
            return r;
    return -1;
}

// Gets a source row, so it asks the source directly; item() here would map it a second time.
bool ArchiveFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    return ArchiveRules::listed(m_source->item(sourceRow), m_space, m_search);
}

} // namespace doduvadiv
