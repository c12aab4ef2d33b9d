#pragma once

#include "model/tasks/TaskRules.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace doduvadiv {
class AppModel;
class MainNavigation;
class TaskFilter;
class TaskListModel;
} // namespace doduvadiv

namespace doduvadiv::app {

class GettingStartedCard;
class LazyRows;

// The Tasks page: the tasks of the selected space that the status filter
// keeps, in a high-priority section and the rest, each a task row; a line
// to add a task (in the selected space) and an empty state while nothing is
// listed. The filter, the add text and the priority flag start afresh each
// time the page is built. Main thread.
class TasksView : public QWidget {
    Q_OBJECT
public:
    using Filter = TaskRules::Filter;

    TasksView(AppModel &model, MainNavigation &nav, QWidget *parent = nullptr);

    Filter filter() const;
    void setFilter(Filter filter);
    // The listed tasks, in order.
    TaskFilter *tasks() const { return m_tasks; }
    // Trims the typed text and adds it as a task; clears the field and the flag either way.
    void add();
    // The getting-started card is due: open tasks of every space, not hidden, not complete.
    bool showsChecklist() const;
    GettingStartedCard *checklist() const { return m_checklist; }
    QString emptyTitle() const;
    QString title() const;

    QLineEdit *addField() const { return m_field; }
    QToolButton *priorityToggle() const { return m_flag; }
    QPushButton *addButton() const { return m_add; }
    QLabel *titleLabel() const { return m_title; }
    LazyRows *list() const { return m_list; }
    QWidget *emptyState() const { return m_empty; }
    // The section title a row shows above itself, empty when it starts none.
    QString sectionHeader(int row) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void refreshEmpty();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    TaskListModel *m_source;
    TaskFilter *m_tasks;
    QLabel *m_title = nullptr;
    QLineEdit *m_field = nullptr;
    QToolButton *m_flag = nullptr;
    QPushButton *m_add = nullptr;
    QButtonGroup *m_segments = nullptr;
    LazyRows *m_list = nullptr;
    GettingStartedCard *m_checklist = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyText = nullptr;
};

} // namespace doduvadiv::app
