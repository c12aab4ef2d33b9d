#pragma once

#include "model/kit/KeyedRows.h"
#include "model/sources/SourcesAndServers.h"

#include <QPointer>
#include <QSortFilterProxyModel>

namespace doduvadiv {

// The configured MCP servers as a Qt item model, one row per server id, in
// list order. A check result changes its own row only; a removal removes its
// row; a server whose sign-in starts or ends changes its busy role. Main thread.
class MCPServerListModel : public KeyedRows<MCPServer> {
public:
    enum Role { IDRole = RecordRole, StatusRole, ConnectedRole, EnabledRole, BusyRole };

    explicit MCPServerListModel(SourcesAndServers *servers, QObject *parent = nullptr);

    // Qt::DisplayRole is the server's name.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const MCPServer &server(int row) const { return rows()[size_t(row)]; }

private:
    void follow();
    void followBusy();

    QPointer<SourcesAndServers> m_servers;
    QSet<QString> m_busy;
};

// One of the two groups of servers: connected ones, or the ones that need the user.
class ServerGroup : public QSortFilterProxyModel {
    Q_OBJECT
public:
    ServerGroup(MCPServerListModel *servers, bool connected, QObject *parent = nullptr);
    const MCPServer &server(int row) const;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;

private:
    MCPServerListModel *m_servers;
    bool m_connected;
};

// The built-in catalog as a Qt item model, in catalog order; busy and
// "via Claude" change their rows. Main thread.
class CatalogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IDRole = Qt::UserRole + 1, CategoryRole, BusyRole, ViaClaudeRole };

    // `viaClaude` says whether the coding assistant already reaches an entry.
    CatalogListModel(SourcesAndServers *servers, std::function<bool(const CatalogEntry &)> viaClaude,
                     QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const CatalogEntry &entry(int row) const { return CatalogEntry::all()[row]; }
    // Every row's "via Claude" may have changed.
    void viaClaudeChanged();

private:
    QPointer<SourcesAndServers> m_servers;
    std::function<bool(const CatalogEntry &)> m_viaClaude;
};

// One category section of the catalog: its entries that no connected server
// carries, matching the search (case-insensitive, over name, blurb and category).
class CatalogSection : public QSortFilterProxyModel {
    Q_OBJECT
public:
    CatalogSection(CatalogListModel *catalog, QString category, QObject *parent = nullptr);
    const QString &category() const { return m_category; }
    const CatalogEntry &entry(int row) const;
    void setFilter(const QString &search, const QSet<QString> &hiddenIDs);

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;

private:
    CatalogListModel *m_catalog;
    QString m_category;
    QString m_search;
    QSet<QString> m_hidden;
};

} // namespace doduvadiv
