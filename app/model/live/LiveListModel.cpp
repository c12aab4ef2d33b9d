/*
 * Mirrors one list of a live meeting as a Qt list model. The meeting's row signals name the list
 * they concern, and a handler ignores those of other lists. Inserts and resets read ids from the
 * meeting, while removals and lookups use the ids kept here. The meeting must change its list
 * before it signals, since an insert asks it for the new row's id.
 */
#include "model/live/LiveListModel.h"

namespace doduvadiv {

LiveListModel::LiveListModel(LiveMeeting *meeting, LiveMeeting::Rows list)
    : QAbstractListModel(meeting), m_meeting(meeting), m_list(list) {
    // The rows are not loaded here: size() and idOf() are pure virtual until the subclass is being
    // constructed.
    connect(meeting, &LiveMeeting::rowInserted, this, &LiveListModel::inserted);
    connect(meeting, &LiveMeeting::rowChanged, this, &LiveListModel::changed);
    connect(meeting, &LiveMeeting::rowRemoved, this, &LiveListModel::removed);
    connect(meeting, &LiveMeeting::rowsReset, this, &LiveListModel::reset);
}

// Rows have no children, so a valid parent has none to count.
int LiveListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_ids.size()); }

QHash<int, QByteArray> LiveListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    return names;
}

int LiveListModel::rowOf(const QString &id) const {
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id)
            return int(i);
    return -1;
}

QVariant LiveListModel::data(const QModelIndex &index, int role) const {
    if (!m_meeting || !index.isValid() || index.parent().isValid() || index.row() >= rowCount())
        return {};
    return role == IdRole ? QVariant(m_ids[size_t(index.row())]) : rowData(index.row(), role);
}

void LiveListModel::load() {
    m_ids.clear();
    const int n = m_meeting ? size() : 0;
    m_ids.reserve(size_t(n));
    for (int row = 0; row < n; ++row)
        m_ids.push_back(idOf(row));
}

void LiveListModel::inserted(LiveMeeting::Rows list, int row) {
    if (list != m_list)
        return;
    beginInsertRows(QModelIndex(), row, row);
    m_ids.insert(m_ids.begin() + row, idOf(row));
    endInsertRows();
}

void LiveListModel::changed(LiveMeeting::Rows list, const QString &id) {
    if (list != m_list)
        return;
    // An id the model does not hold gives -1 and sends nothing.
    if (const int row = rowOf(id); row >= 0)
        Q_EMIT dataChanged(index(row), index(row));
}

void LiveListModel::removed(LiveMeeting::Rows list, const QString &id) {
    if (list != m_list)
        return;
    const int row = rowOf(id);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_ids.erase(m_ids.begin() + row);
    endRemoveRows();
}

void LiveListModel::reset(LiveMeeting::Rows list) {
    if (list != m_list)
        return;
    beginResetModel();
    load();
    endResetModel();
}

} // namespace doduvadiv
