/*
 * Mirrors a list that its owner keeps: the ids are copied here, while other roles are read through
 * the subclass on demand. The owner changes its list first and then calls a handler, which brings
 * the ids level between Qt's begin and end calls. Views may read in the middle of that, so row
 * numbers are translated while the two lists differ by one.
 */
#include "model/kit/LiveListModel.h"

namespace doduvadiv {

LiveListModel::LiveListModel(QObject *owner) : QAbstractListModel(owner), m_owner(owner) {}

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

bool LiveListModel::inStep() const {
    // Lengths are compared first, so the loop indexes both lists within bounds.
    if (!m_owner || int(m_ids.size()) != size())
        return false;
    for (int row = 0; row < size(); ++row)
        if (m_ids[size_t(row)] != idOf(row))
            return false;
    return true;
}

QVariant LiveListModel::data(const QModelIndex &index, int role) const {
    if (!m_owner || !index.isValid() || index.parent().isValid() || index.row() >= rowCount())
        return {};
    if (role == IdRole)
        return m_ids[size_t(index.row())];
    // The owner's row of the model's row, while one is coming or going.
    int row = index.row();
    // With an insert at 2, the model's row 2 is already the owner's row 3.
    if (m_inserting >= 0 && row >= m_inserting)
        ++row;
    if (m_removing >= 0 && row >= m_removing) {
        // With a removal at 2, row 2 has nothing left to read and row 3 is the owner's row 2.
        if (row == m_removing)
            return {};
        --row;
    }
    return row < size() ? rowData(row, role) : QVariant();
}

void LiveListModel::load() {
    m_ids.clear();
    const int n = m_owner ? size() : 0;
    m_ids.reserve(size_t(n));
    for (int row = 0; row < n; ++row)
        m_ids.push_back(idOf(row));
}

void LiveListModel::inserted(int row) {
    m_inserting = row;
    beginInsertRows(QModelIndex(), row, row);
    // Cleared before the id goes in: from here both lists number rows alike, and a shift would
    // read the wrong row.
    m_inserting = -1;
    m_ids.insert(m_ids.begin() + row, idOf(row));
    endInsertRows();
}

void LiveListModel::changed(const QString &id) {
    if (const int row = rowOf(id); row >= 0)
        Q_EMIT dataChanged(index(row), index(row));
}

void LiveListModel::removed(const QString &id) {
    const int row = rowOf(id);
    if (row < 0)
        return;
    m_removing = row;
    beginRemoveRows(QModelIndex(), row, row);
    m_removing = -1;
    m_ids.erase(m_ids.begin() + row);
    endRemoveRows();
}

void LiveListModel::reset() {
    beginResetModel();
    load();
    endResetModel();
}

} // namespace doduvadiv
