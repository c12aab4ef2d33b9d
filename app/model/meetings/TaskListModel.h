#pragma once

#include "model/meetings/WorkspaceData.h"

#include <QAbstractListModel>
#include <QPointer>

namespace doduvadiv {

// The workspace's tasks, in their stored order, as a Qt item model for the
// screens that list them. Follows the data's row signals: a task changed in
// place changes its row, anything else (a load, a recap's merge) replaces the
// rows. Main thread.
class TaskListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, DoneRole };

    explicit TaskListModel(WorkspaceData *data, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The task of a row the model holds.
    const WorkItem &task(int row) const { return m_data->workItems()[size_t(row)]; }

private:
    QPointer<WorkspaceData> m_data;
    int m_count = 0;
};

} // namespace doduvadiv
