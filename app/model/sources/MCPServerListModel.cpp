/*
 * Presents the MCP servers and the connector catalogue as list models, each with a proxy that cuts
 * it into parts. Server changes arrive by signal and go through the keyed rows' update, while the
 * catalogue's entries are fixed and only their busy and via-Claude states change. ServerGroup
 * splits servers by connection, CatalogSection filters entries by category, hidden IDs and search
 * text. Both proxies fetch full records from their source model, so proxy rows must be mapped
 * first.
 */
#include "model/sources/MCPServerListModel.h"

namespace doduvadiv {

namespace {
std::vector<MCPServer> asRows(const QList<MCPServer> &servers) { return {servers.begin(), servers.end()}; }
} // namespace

MCPServerListModel::MCPServerListModel(SourcesAndServers *servers, QObject *parent)
    : KeyedRows<MCPServer>([](const MCPServer &s) { return s.id; }, [](const MCPServer &s) { return s.name; }, parent),
      m_servers(servers), m_busy(servers->connectingIDs()) {
    update(asRows(servers->mcpServers()));
    // A check result changes one record: the update turns it into that row's change only.
    QObject::connect(servers, &SourcesAndServers::mcpServersChanged, this, &MCPServerListModel::follow);
    QObject::connect(servers, &SourcesAndServers::mcpServerChanged, this, &MCPServerListModel::follow);
    QObject::connect(servers, &SourcesAndServers::connectingIDsChanged, this, &MCPServerListModel::followBusy);
}

void MCPServerListModel::follow() {
    if (m_servers)
        update(asRows(m_servers->mcpServers()));
}

void MCPServerListModel::followBusy() {
    if (!m_servers)
        return;
    const QSet<QString> busy = m_servers->connectingIDs();
    for (size_t row = 0; row < rows().size(); ++row) {
        // Connecting IDs are looked up in upper case, here and in data(); the two must stay alike.
        const QString key = rows()[row].id.toUpper();
        if (busy.contains(key) != m_busy.contains(key))
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {BusyRole});
    }
    m_busy = busy;
}

QVariant MCPServerListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MCPServer &server = this->server(index.row());
    switch (role) {
    case StatusRole: return int(server.status);
    case ConnectedRole: return server.status == MCPServer::Status::Connected;
    case EnabledRole: return server.enabled;
    case BusyRole: return m_busy.contains(server.id.toUpper());
    default: return KeyedRows<MCPServer>::data(index, role);
    }
}

ServerGroup::ServerGroup(MCPServerListModel *servers, bool connected, QObject *parent)
    : QSortFilterProxyModel(parent), m_servers(servers), m_connected(connected) {
    // A check moves a server between the groups.
    setDynamicSortFilter(true);
    setSourceModel(servers);
}

// Takes a row of this group, not of the full list: if only the second server is connected, row 0
// of the connected group is source row 1. The row must exist, as an invalid index maps to row -1.
const MCPServer &ServerGroup::server(int row) const { return m_servers->server(mapToSource(index(row, 0)).row()); }

// Here the row is the source's. Every status other than Connected falls in the other group, so a
// connected and an unconnected group together show each server once.
bool ServerGroup::filterAcceptsRow(int row, const QModelIndex &) const {
    return (m_servers->server(row).status == MCPServer::Status::Connected) == m_connected;
}

CatalogListModel::CatalogListModel(SourcesAndServers *servers, std::function<bool(const CatalogEntry &)> viaClaude,
                                   QObject *parent)
    : QAbstractListModel(parent), m_servers(servers), m_viaClaude(std::move(viaClaude)) {
    QObject::connect(servers, &SourcesAndServers::connectingIDsChanged, this, [this] {
        // No earlier set is kept to compare with, so all rows are announced. An empty list is
        // skipped because it has no first or last index.
        if (const int rows = rowCount(); rows > 0)
            Q_EMIT dataChanged(index(0), index(rows - 1), {BusyRole});
    });
    QObject::connect(servers, &SourcesAndServers::sourcesChanged, this, &CatalogListModel::viaClaudeChanged);
}

void CatalogListModel::viaClaudeChanged() {
    if (const int rows = rowCount(); rows > 0)
        Q_EMIT dataChanged(index(0), index(rows - 1), {ViaClaudeRole});
}

int CatalogListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(CatalogEntry::all().size());
}

QVariant CatalogListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CatalogEntry &e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole: return e.name;
    case IDRole: return e.id;
    case CategoryRole: return e.category;
    case BusyRole: return m_servers && m_servers->connectingIDs().contains(e.id);
    // Without a callback the entry reads as not reachable via Claude; calling an empty
    // std::function would throw.
    case ViaClaudeRole: return m_viaClaude && m_viaClaude(e);
    default: return {};
    }
}

CatalogSection::CatalogSection(CatalogListModel *catalog, QString category, QObject *parent)
    : QSortFilterProxyModel(parent), m_catalog(catalog), m_category(std::move(category)) {
    setSourceModel(catalog);
}

const CatalogEntry &CatalogSection::entry(int row) const { return m_catalog->entry(mapToSource(index(row, 0)).row()); }

// Equal values return early, which spares the views a new filter run.
void CatalogSection::setFilter(const QString &search, const QSet<QString> &hiddenIDs) {
    if (search == m_search && hiddenIDs == m_hidden)
        return;
    m_search = search;
    m_hidden = hiddenIDs;
    invalidateRowsFilter();
}

bool CatalogSection::filterAcceptsRow(int row, const QModelIndex &) const {
    const CatalogEntry &e = m_catalog->entry(row);
    if (e.category != m_category || m_hidden.contains(e.id))
        return false;
    if (m_search.isEmpty())
        return true;
    // Not trimmed: one blank matches the blank between two parts.
    const QString text = e.name + u' ' + e.blurb + u' ' + e.category;
    // The search is one phrase, not separate words: for name "Notes" and blurb "Shared pages",
    // "notes shared" matches and "shared notes" does not. Both sides are lowered by the same
    // locale, so case does not matter.
    return QLocale().toLower(text).contains(QLocale().toLower(m_search));
}

} // namespace doduvadiv
