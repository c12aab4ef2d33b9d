#pragma once

#include "widgets/HoverRow.h"

#include "records/WorkItem.h"

#include <QPointer>
#include <functional>

class QMenu;
class QToolButton;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class ClampedText;
class HoverButton;
class SpringFade;

// The task statuses in the order their menus list them.
const QList<WorkItem::Status> &taskStatuses();
// A task's status as a round button whose menu offers every status; `chosen`
// gets the one picked (the task rows of Home and of Tasks).
QToolButton *taskStatusButton(int iconSize, QWidget *parent, std::function<void(WorkItem::Status)> chosen);

// One open task on Home: its status as a menu button, its title and a
// caption of facts (overdue first, in orange), a Start button shown while the
// pointer is over the row, and a context menu (start, open the meeting,
// priority). Every change goes through the app model. Main thread.
class HomeTaskRow : public HoverRow {
    Q_OBJECT
public:
    HomeTaskRow(AppModel &model, MainNavigation &nav, const WorkItem &task, QWidget *parent = nullptr);

    const WorkItem &task() const { return m_task; }
    void setTask(const WorkItem &task);

    static QString symbol(WorkItem::Status status);
    QToolButton *statusButton() const { return m_status; }
    // Eases the row into a status chosen in the status menu.
    SpringFade *statusFade() const { return m_fade; }
    HoverButton *startButton() const { return m_start; }
    QString titleText() const;
    std::optional<QString> overdueText() const;
    QString metaText() const;
    // The context menu as it would open now.
    QMenu *contextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void refreshStart();
    void startWork();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    WorkItem m_task;
    QToolButton *m_status;
    QMenu *m_statusMenu;
    ClampedText *m_title;
    QWidget *m_metaLine;
    ClampedText *m_overdue;
    ClampedText *m_separator;
    ClampedText *m_meta;
    HoverButton *m_start;
    QMenu *m_context = nullptr;
    SpringFade *m_fade;
};

} // namespace doduvadiv::app
