/*
 * Shows the profile's known terms as sorted rows, holding its own copy of them. A profile change
 * sorts the new set and merges it into the copy one row at a time, which works only while both
 * lists share the same order.
 */
#include "model/vocabulary/KnownTermListModel.h"

#include <algorithm>

namespace doduvadiv {

KnownTermListModel::KnownTermListModel(WorkspaceData *data, QObject *parent)
    : QAbstractListModel(parent), m_data(data), m_terms(sorted(data->profile().knownTerms)) {
    connect(data, &WorkspaceData::profileChanged, this, &KnownTermListModel::follow);
}

QStringList KnownTermListModel::sorted(const QSet<QString> &terms) {
    QStringList out(terms.begin(), terms.end());
    std::sort(out.begin(), out.end());
    return out;
}

void KnownTermListModel::follow() {
    const QStringList next = sorted(m_data->profile().knownTerms);
    if (next == m_terms)
        return;
    // Both lists are sorted: walk them side by side, dropping what went and
    // adding what came at its place.
    int row = 0;
    qsizetype n = 0;
    while (row < m_terms.size() || n < next.size()) {
        if (n < next.size() && row < m_terms.size() && m_terms[row] == next[n]) {
            ++row;
            ++n;
        } else if (n >= next.size() || (row < m_terms.size() && m_terms[row] < next[n])) {
            // The row number stays, since the next term slides into it. With a, c becoming b, c: a
            // is removed at row 0, b is inserted there, and c matches.
            beginRemoveRows({}, row, row);
            m_terms.removeAt(row);
            endRemoveRows();
        } else {
            // Also reached when the old rows have run out: row then equals the size and the term
            // is appended.
            beginInsertRows({}, row, row);
            m_terms.insert(row, next[n]);
            endInsertRows();
            ++row;
            ++n;
        }
    }
    Q_EMIT countChanged();
}

int KnownTermListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_terms.size()); }

QVariant KnownTermListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_terms.size())
        return {};
    return role == Qt::DisplayRole ? QVariant(m_terms[index.row()]) : QVariant();
}

} // namespace doduvadiv
