/*
 * Mirrors a list's meetings as Qt rows by keeping its own row count and the list revision those
 * rows reflect. Insert and replace signals bring these up to date step by step, and a reset reads
 * both again. The general change signal starts the rows over only when the count or the revision
 * shows that a row signal was missed.
 */
#include "model/meetings/MeetingListModel.h"

namespace doduvadiv {

MeetingListModel::MeetingListModel(MeetingList *list, QObject *parent)
    : QAbstractListModel(parent), m_list(list), m_count(int(list->meetings().size())), m_revision(list->revision()) {
    connect(list, &MeetingList::meetingInserted, this, [this](int row) {
        beginInsertRows(QModelIndex(), row, row);
        ++m_count;
        m_revision = m_list->revision();
        endInsertRows();
    });
    connect(list, &MeetingList::meetingReplaced, this, [this](int row) {
        m_revision = m_list->revision();
        Q_EMIT dataChanged(index(row), index(row));
    });
    connect(list, &MeetingList::meetingsReset, this, &MeetingListModel::reset);
    // Does nothing when the row handlers have already caught up. If the list grew from 3 to 5
    // meetings with its signals held, 3 against 5 forces a reset.
    connect(list, &MeetingList::meetingsChanged, this, [this] {
        if (m_list->revision() != m_revision || size_t(m_count) != m_list->meetings().size())
            reset();
    });
}

void MeetingListModel::reset() {
    beginResetModel();
    m_count = int(m_list->meetings().size());
    m_revision = m_list->revision();
    endResetModel();
}

int MeetingListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_count; }

QVariant MeetingListModel::data(const QModelIndex &index, int role) const {
    // The list may be shorter than the rows while its signals are held back.
    if (!m_list || !index.isValid() || index.parent().isValid() || index.row() >= m_count ||
        size_t(index.row()) >= m_list->meetings().size())
        return {};
    const MeetingRecord &m = meeting(index.row());
    switch (role) {
    case Qt::DisplayRole: return m.displayTitle();
    case IdRole: return m.id;
    case StartedAtRole: return m.startedAt;
    default: return {};
    }
}

QHash<int, QByteArray> MeetingListModel::roleNames() const {
    // Starts from the base names so the standard roles stay usable by name.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(StartedAtRole, "startedAt");
    return names;
}

} // namespace doduvadiv
