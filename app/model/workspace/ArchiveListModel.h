#pragma once

#include "model/meetings/WorkspaceData.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <optional>

namespace doduvadiv {

// The workspace's artifacts, newest first as the archive keeps them, as a Qt
// item model. Follows the data's row signals: an artifact put first, changed
// in place or removed moves only its row. Main thread.
class ArchiveListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, KindRole, CreatedAtRole };

    explicit ArchiveListModel(WorkspaceData *data, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The artifact of a row the model holds.
    const ArchiveItem &item(int row) const;

private:
    QPointer<WorkspaceData> m_data;
    int m_count = 0;
    // The row being inserted while views are told it is about to be: the
    // archive has it already, the model's rows not yet.
    int m_inserting = -1;
};

// The Artifacts list's rows: the artifacts of the window's space (all without
// one) whose title or Markdown holds the search, in the archive's order.
class ArchiveFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ArchiveFilter(ArchiveListModel *source, QObject *parent = nullptr);

    void setSpace(const std::optional<QString> &space);
    const std::optional<QString> &space() const { return m_space; }
    void setSearch(const QString &search);
    const QString &search() const { return m_search; }
    const ArchiveItem &item(int row) const;
    QString id(int row) const;
    // The listed ids, top to bottom.
    QStringList ids() const;
    // The row showing that artifact, or -1.
    int rowOf(const QString &id) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    ArchiveListModel *m_source;
    std::optional<QString> m_space;
    QString m_search;
};

} // namespace doduvadiv
