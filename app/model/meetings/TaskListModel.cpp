/*
 * Presents the workspace's tasks as a flat list, reading each task in place and keeping only a row
 * count, which after construction changes only between Qt's begin and end calls, so views never
 * see rows they were not told of.
 */
#include "model/meetings/TaskListModel.h"

namespace doduvadiv {

TaskListModel::TaskListModel(WorkspaceData *data, QObject *parent)
    : QAbstractListModel(parent), m_data(data), m_count(int(data->workItems().size())) {
    connect(data, &WorkspaceData::workItemChanged, this, [this](const QString &id) {
        const std::vector<WorkItem> &items = m_data->workItems();
        for (int row = 0; row < m_count; ++row)
            if (items[size_t(row)].id == id) {
                Q_EMIT dataChanged(index(row), index(row));
                return;
            }
    });
    // The task is gone from the list already: the row count catches up.
    connect(data, &WorkspaceData::workItemRemoved, this, [this](const QString &, int row) {
        // Such a row was never shown to the views: with m_count at 3, row 3 is ignored while row 2
        // is removed.
        if (row >= m_count)
            return;
        beginRemoveRows(QModelIndex(), row, row);
        --m_count;
        endRemoveRows();
    });
    connect(data, &WorkspaceData::workItemsReset, this, [this] {
        beginResetModel();
        m_count = int(m_data->workItems().size());
        endResetModel();
    });
}

int TaskListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_count; }

QVariant TaskListModel::data(const QModelIndex &index, int role) const {
    // m_data becomes null if the workspace data is destroyed first, while rowCount still gives the
    // last count, so views may keep asking.
    if (!m_data || !index.isValid() || index.parent().isValid() || index.row() >= m_count)
        return {};
    const WorkItem &t = task(index.row());
    switch (role) {
    case Qt::DisplayRole: return t.title;
    case IdRole: return t.id;
    case DoneRole: return t.done;
    default: return {};
    }
}

QHash<int, QByteArray> TaskListModel::roleNames() const {
    // Starting from the base names keeps the title reachable as "display".
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(DoneRole, "done");
    return names;
}

} // namespace doduvadiv
