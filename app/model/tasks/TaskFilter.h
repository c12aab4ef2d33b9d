#pragma once

#include "model/tasks/TaskRules.h"

#include <QSortFilterProxyModel>
#include <optional>

namespace doduvadiv {

class TaskListModel;

// The tasks of one space (all without one) that a status filter keeps, in
// display order, over the workspace's task list: a task that changes status
// moves, enters or leaves by its own row. Main thread.
class TaskFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // The row's id with the title of the section it starts: a row whose
    // header changes reads as a new row to the lists that key on it.
    static constexpr int RowKeyRole = Qt::UserRole + 50;

    explicit TaskFilter(TaskListModel *tasks, TaskRules::Filter filter = TaskRules::Filter::Open,
                        QObject *parent = nullptr);
    void setScope(const std::optional<QString> &scope);
    const std::optional<QString> &scope() const { return m_scope; }
    void setFilter(TaskRules::Filter filter);
    TaskRules::Filter filter() const { return m_filter; }
    const WorkItem &task(int row) const;
    // The row's section, and whether the row starts it.
    TaskRules::Section section(int row) const;
    bool startsSection(int row) const;
    // The title of the section the row starts, empty when it starts none.
    QString sectionTitle(int row) const;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    TaskListModel *m_tasks;
    TaskRules::Filter m_filter;
    std::optional<QString> m_scope;
};

} // namespace doduvadiv
