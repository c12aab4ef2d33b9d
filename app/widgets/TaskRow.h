#pragma once

#include "records/WorkItem.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class ClampedText;
class SpringFade;
class TaskEditor;

// One task as a row: its status menu, title, context, a line of chips
// (status, finished time, priority, due, source meeting, space, prepared
// context), "Reopen" for a done task and the button that hands it to Ask.
// The context menu holds the other actions. The row never changes its task:
// each action calls the model with the task's id or a changed copy. Main thread.
class TaskRow : public QWidget {
    Q_OBJECT
public:
    TaskRow(AppModel &model, MainNavigation &nav, const WorkItem &task, bool showMeeting, QWidget *parent = nullptr);

    const WorkItem &task() const { return m_task; }
    void setTask(const WorkItem &task);

    static QString symbol(WorkItem::Status status);
    static QColor statusColor(WorkItem::Status status, bool high, const QPalette &palette);

    QToolButton *statusButton() const { return m_status; }
    QMenu *statusMenu() const { return m_statusMenu; }
    // Eases the row into a status chosen in the status menu or by "Reopen".
    SpringFade *statusFade() const { return m_fade; }
    QLabel *titleLabel() const { return m_title; }
    QPushButton *reopenButton() const { return m_reopen; }
    QToolButton *workButton() const { return m_work; }
    // The texts of the chip line as shown, in order.
    QStringList chipTexts() const;
    QWidget *chip(const QString &objectName) const;
    // The context menu as it would open now.
    QMenu *contextMenu();
    // "Edit…": the editor sheet on a copy of the task.
    void edit();
    TaskEditor *editor() const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void refreshWork();
    void rebuildChips();
    void setStatus(WorkItem::Status status, bool eased);
    void startWork();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    WorkItem m_task;
    bool m_showMeeting;
    QToolButton *m_status = nullptr;
    QMenu *m_statusMenu = nullptr;
    QLabel *m_title = nullptr;
    ClampedText *m_context = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipLayout = nullptr;
    QPushButton *m_reopen = nullptr;
    QToolButton *m_work = nullptr;
    QMenu *m_menu = nullptr;
    QPointer<TaskEditor> m_editor;
    SpringFade *m_fade = nullptr;
};

} // namespace doduvadiv::app
