#pragma once

#include <QPointer>
#include <QAbstractButton>
#include <optional>

class QMenu;

#include "model/AppModel.h"
#include "model/navigation/MainNavigation.h"

namespace doduvadiv::app {

// The sidebar control that shows the active local workspace and opens a menu
// to switch to another one, add one or rename the active one. Reads the list
// afresh whenever the model's workspace revision moves; the menu is built
// when it opens or is asked for, not with the window. A refused switch is
// shown in an alert. Main thread.
class WorkspaceSwitcher : public QAbstractButton {
    Q_OBJECT

public:
    WorkspaceSwitcher(AppModel *model, MainNavigation *nav, QWidget *parent = nullptr);

    // The menu's entries as shown (tests drive them).
    QMenu *workspaceMenu();
    // The message of the last refused switch, while its alert is up.
    const std::optional<QString> &problem() const { return m_problem; }
    // The line under the workspace's name.
    QString accountLine() const;
    QString badgeText() const;

    QSize sizeHint() const override;

public Q_SLOTS:
    void rebuildMenu();
    // Opens the rename dialog on the active workspace's name.
    void startRenaming();

Q_SIGNALS:
    // The alert shown for a refused switch or addition (tests close it).
    void problemShown(QWidget *alert);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showProblem(const std::optional<QString> &problem);
    void rename(const QString &name);

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    QMenu *m_menu = nullptr;
    bool m_menuCurrent = false; // built since the list last changed
    std::optional<QString> m_problem;
};

} // namespace doduvadiv::app
