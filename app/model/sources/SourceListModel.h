#pragma once

#include "model/sources/SourcesAndServers.h"

#include <QAbstractListModel>
#include <QPointer>

namespace doduvadiv {

// The coding-assistant tool's sources as a Qt item model, one row per name
// (the first source of a name, the one a switch acts on). A source that went
// away removes its row, a new one is inserted at its place, a source whose
// status, switch or tools changed changes its row; only a reordering resets
// the rows. Main thread.
class SourceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, StatusRole, ConnectedRole, EnabledRole, ToolCountRole };

    explicit SourceListModel(SourcesAndServers *servers, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Qt::DisplayRole is the name as shown.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    const MCPSource &source(int row) const { return m_rows[row]; }

private:
    void follow();

    QPointer<SourcesAndServers> m_servers;
    QList<MCPSource> m_rows;
};

} // namespace doduvadiv
