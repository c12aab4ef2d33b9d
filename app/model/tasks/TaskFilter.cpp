/*
 * Narrows the workspace's task list through Qt's proxy machinery: a setter stores its value and
 * invalidates, and Qt then asks filterAcceptsRow about the source rows again. The public row
 * methods take proxy rows and map them back, while filterAcceptsRow and lessThan are handed source
 * rows and read the task list directly. Sections are not stored; they are read off neighbouring
 * rows, which works because the rows are kept sorted.
 */
#include "model/tasks/TaskFilter.h"

#include "model/meetings/TaskListModel.h"

namespace doduvadiv {

TaskFilter::TaskFilter(TaskListModel *tasks, TaskRules::Filter filter, QObject *parent)
    : QSortFilterProxyModel(parent), m_tasks(tasks), m_filter(filter) {
    setSourceModel(tasks);
    setDynamicSortFilter(true);
    // Without a sort column the proxy would keep the source order and not call lessThan.
    sort(0);
}

void TaskFilter::setScope(const std::optional<QString> &scope) {
    if (scope == m_scope)
        return;
    m_scope = scope;
    invalidateFilter();
}

void TaskFilter::setFilter(TaskRules::Filter filter) {
    if (filter == m_filter)
        return;
    m_filter = filter;
    invalidateFilter();
}

const WorkItem &TaskFilter::task(int row) const { return m_tasks->task(mapToSource(index(row, 0)).row()); }

TaskRules::Section TaskFilter::section(int row) const { return TaskRules::sectionOf(task(row)); }

bool TaskFilter::startsSection(int row) const { return row == 0 || section(row - 1) != section(row); }

QString TaskFilter::sectionTitle(int row) const {
    if (!startsSection(row))
        return {};
    return TaskRules::sectionTitle(section(row), m_filter, section(0) == TaskRules::Section::High);
}

QVariant TaskFilter::data(const QModelIndex &index, int role) const {
    // A row with id "a" that starts the section "Tasks" gives "a\nTasks", a row further down that
    // section "a\n".
    if (role == RowKeyRole && index.isValid())
        return task(index.row()).id + QLatin1Char('\n') + sectionTitle(index.row());
    return QSortFilterProxyModel::data(index, role);
}

bool TaskFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    const WorkItem &t = m_tasks->task(sourceRow);
    return TaskRules::keeps(m_filter, t) && (!m_scope || t.spaceID == m_scope);
}

bool TaskFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const WorkItem &a = m_tasks->task(left.row());
    const WorkItem &b = m_tasks->task(right.row());
    if (WorkItem::comesBefore(a, b))
        return true;
    if (WorkItem::comesBefore(b, a))
        return false;
    return left.row() < right.row(); // the stored order among equals
}

} // namespace doduvadiv
