/*
 * Mirrors the stored transcription fixes as list rows by keeping its own copy and comparing it
 * with the data at each change signal. An update removes, then inserts, then compares the order,
 * and falls back to a reset when the two lists still don't line up. Views read only the copy, so
 * it must change between the matching begin and end calls.
 */
#include "model/vocabulary/CorrectionListModel.h"

#include <QSet>

namespace doduvadiv {

CorrectionListModel::CorrectionListModel(WorkspaceData *data, QObject *parent)
    : QAbstractListModel(parent), m_data(data), m_rows(data->corrections()) {
    connect(data, &WorkspaceData::correctionsChanged, this, &CorrectionListModel::follow);
}

void CorrectionListModel::follow() {
    const std::vector<Correction> &next = m_data->corrections();
    if (next == m_rows)
        return;
    // Ids may repeat in a hand-edited file: a row is matched by id and position.
    QSet<QString> nextIDs;
    for (const Correction &c : next)
        nextIDs.insert(c.id);
    // Goes from the last row up, so erasing a row doesn't shift those still to be checked.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row)
        if (!nextIDs.contains(m_rows[size_t(row)].id)) {
            beginRemoveRows({}, row, row);
            m_rows.erase(m_rows.begin() + row);
            endRemoveRows();
        }
    QSet<QString> kept;
    for (const Correction &c : m_rows)
        kept.insert(c.id);
    // Ascending order puts a new fix at its final index: when A, B, C becomes A, X, C, B is gone
    // by now and X goes in at row 1. An index past the end is skipped and left to the reset below.
    for (size_t n = 0; n < next.size(); ++n)
        if (!kept.contains(next[n].id) && n <= m_rows.size()) {
            beginInsertRows({}, int(n), int(n));
            m_rows.insert(m_rows.begin() + qsizetype(n), next[n]);
            endInsertRows();
        }
    // Repeated ids can end here: A, A becoming A removes nothing above, and the sizes 2 and 1
    // force the reset.
    bool sameOrder = m_rows.size() == next.size();
    for (size_t n = 0; sameOrder && n < next.size(); ++n)
        sameOrder = m_rows[n].id == next[n].id;
    if (!sameOrder) {
        beginResetModel();
        m_rows = next;
        endResetModel();
    } else {
        for (size_t n = 0; n < next.size(); ++n)
            if (!(m_rows[n] == next[n])) {
                m_rows[n] = next[n];
                Q_EMIT dataChanged(index(int(n)), index(int(n)));
            }
    }
    Q_EMIT countChanged();
}

int CorrectionListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant CorrectionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.parent().isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const Correction &c = m_rows[size_t(index.row())];
    switch (role) {
    case IdRole: return c.id;
    case HeardRole: return c.heard;
    case Qt::DisplayRole:
    case CorrectRole: return c.correct;
    default: return {};
    }
}

QHash<int, QByteArray> CorrectionListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(HeardRole, "heard");
    names.insert(CorrectRole, "correct");
    return names;
}

} // namespace doduvadiv
