/*
 * Presents a list of sources as rows with one row per name, and keeps them current with as few row
 * changes as it can. Each sourcesChanged runs follow(), which compares the rows held here with the
 * new list and announces removals, then insertions, then changed rows, so views keep their
 * selection and scroll position where possible.
 */
#include "model/sources/SourceListModel.h"

#include <QSet>

namespace doduvadiv {

namespace {
// The first source of every name, in list order.
QList<MCPSource> firstOfEachName(const QList<MCPSource> &sources) {
    QList<MCPSource> out;
    QSet<QString> seen;
    for (const MCPSource &source : sources)
        if (!seen.contains(source.name)) {
            seen.insert(source.name);
            out << source;
        }
    return out;
}
} // namespace

SourceListModel::SourceListModel(SourcesAndServers *servers, QObject *parent)
    : QAbstractListModel(parent), m_servers(servers), m_rows(firstOfEachName(servers->sources())) {
    connect(servers, &SourcesAndServers::sourcesChanged, this, &SourceListModel::follow);
}

// Rows A, B, C with a new list A, D, C: B is removed, D is inserted at 1, and the order then
// matches. Rows A, B with a new list B, A: nothing is removed or inserted, the names differ by
// position, and the model resets.
void SourceListModel::follow() {
    if (!m_servers)
        return;
    const QList<MCPSource> next = firstOfEachName(m_servers->sources());
    if (next == m_rows)
        return;
    QSet<QString> nextNames;
    for (const MCPSource &source : next)
        nextNames.insert(source.name);
    // Runs from the end, so a removal does not shift the rows still to be visited.
    for (qsizetype row = m_rows.size() - 1; row >= 0; --row)
        if (!nextNames.contains(m_rows[row].name)) {
            beginRemoveRows({}, int(row), int(row));
            m_rows.removeAt(row);
            endRemoveRows();
        }
    QSet<QString> kept;
    for (const MCPSource &source : std::as_const(m_rows))
        kept.insert(source.name);
    // The bound keeps the insert position valid. A name skipped by it leaves the sizes different,
    // which leads to the reset below.
    for (qsizetype n = 0; n < next.size(); ++n)
        if (!kept.contains(next[n].name) && n <= m_rows.size()) {
            beginInsertRows({}, int(n), int(n));
            m_rows.insert(n, next[n]);
            endInsertRows();
        }
    bool sameOrder = m_rows.size() == next.size();
    for (qsizetype n = 0; sameOrder && n < next.size(); ++n)
        sameOrder = m_rows[n].name == next[n].name;
    if (!sameOrder) {
        beginResetModel();
        m_rows = next;
        endResetModel();
        return;
    }
    // Names now agree row by row, so what differs here is only a source's contents.
    for (qsizetype n = 0; n < next.size(); ++n)
        if (!(m_rows[n] == next[n])) {
            m_rows[n] = next[n];
            Q_EMIT dataChanged(index(int(n)), index(int(n)));
        }
}

int SourceListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant SourceListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_rows.size())
        return {};
    const MCPSource &source = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole: return source.displayName();
    case NameRole: return source.name;
    case StatusRole: return int(source.status);
    case ConnectedRole: return source.status == MCPSource::Status::Connected;
    case EnabledRole: return source.enabled;
    case ToolCountRole: return int(source.tools.size());
    default: return {};
    }
}

QHash<int, QByteArray> SourceListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(StatusRole, "status");
    names.insert(ConnectedRole, "connected");
    names.insert(EnabledRole, "enabled");
    names.insert(ToolCountRole, "toolCount");
    return names;
}

} // namespace doduvadiv
