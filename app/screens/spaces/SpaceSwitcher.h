#pragma once

#include "records/Space.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QMenu;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class ManageSpaces;
class SpaceEditor;

// The sidebar's control that chooses the space every page is filtered to:
// a label with the selected space's badge and name that opens a menu of the
// spaces, "New space…" and "Manage spaces…". A selection that names no space
// (a stale setting, a deleted space) falls back to all spaces. Main thread.
class SpaceSwitcher : public QWidget {
    Q_OBJECT
public:
    SpaceSwitcher(AppModel &model, MainNavigation &nav, QWidget *parent = nullptr);

    // The menu as it would open now.
    QMenu *menu();
    // The selected space, none for all spaces or an unknown id.
    std::optional<Space> selected() const;
    // "All spaces" or the selected space's name.
    QString labelText() const;
    // The badge's symbol: "folder" for a space, else "square.grid.2x2".
    QString badgeSymbol() const;
    QColor badgeColor() const;

    // "New space…": the editor on a fresh blue space; "Manage spaces…".
    void newSpace();
    void manageSpaces();
    SpaceEditor *editor() const;
    ManageSpaces *manager() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuildMenu();
    void refreshOpenMenu();
    void keepSelectionValid();
    void popup();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    QMenu *m_menu;
    QPointer<SpaceEditor> m_editor;
    QPointer<ManageSpaces> m_manager;
};

} // namespace doduvadiv::app
