#pragma once

#include "model/navigation/MainNavigation.h"
#include "widgets/ScreenTable.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QSplitter;
class QVBoxLayout;

#include "model/AppModel.h"

namespace doduvadiv::app {

class LiveStatus;
class SidebarGhostButton;
class SidebarRow;

// The main window's content: a sidebar with the sections in three groups and
// the live-status block, beside the screen of the selected section. Each
// section's screen is built afresh when the section changes; the meetings
// section also follows the navigation path. Main thread.
class MainView : public QWidget {
    Q_OBJECT

public:
    using Section = MainNavigation::Section;

    static constexpr int sidebarMinimumWidth = 190;
    static constexpr int sidebarIdealWidth = 210;

    // The sign-in splash covers the window only while offered, not signed in, and set up.
    static bool showsSignInSplash(bool showingSignInSplash, bool signedIn, bool setupComplete);

    // `screens` builds each section's screen, the meeting page, the space
    // switcher and the sign-in splash.
    MainView(AppModel *model, MainNavigation *nav, const ScreenTable &screens, QWidget *parent = nullptr);

    AppModel *model() const { return m_model; }
    MainNavigation *navigation() const { return m_nav; }
    bool sidebarVisible() const;
    void setSidebarVisible(bool visible);
    // The screen on the right.
    QWidget *detail() const { return m_detail; }
    SidebarRow *row(Section section) const { return m_rows.value(static_cast<int>(section)); }
    LiveStatus *liveStatus() const { return m_liveStatus; }
    SidebarGhostButton *hideSidebarButton() const { return m_hideButton; }
    SidebarGhostButton *showSidebarButton() const { return m_showButton; }
    QSplitter *splitter() const { return m_splitter; }
    // The sign-in splash while it is wanted over the view (null once it fades out).
    QWidget *signInSplash() const { return m_splash; }
    // The count drawn on a section's row (unread team notices for Team).
    int badge(Section section) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateSplash();
    void rebuildDetail();
    void updateRows();
    // Scrolls the sidebar's list so the selected row shows whole.
    void revealSelectedRow();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    const ScreenTable &m_screens;
    QSplitter *m_splitter = nullptr;
    QWidget *m_sidebar = nullptr;
    QWidget *m_detailColumn = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QWidget *m_detail = nullptr;
    QHash<int, SidebarRow *> m_rows;
    QScrollArea *m_rowScroll = nullptr;
    LiveStatus *m_liveStatus = nullptr;
    SidebarGhostButton *m_hideButton = nullptr;
    SidebarGhostButton *m_showButton = nullptr;
    QPointer<QWidget> m_splash;
};

} // namespace doduvadiv::app
