#pragma once

#include "model/workspace/Presenters.h"

#include <QPointer>
#include <chrono>
#include <memory>

#include "model/AppModel.h"
#include "model/navigation/MainNavigation.h"
#include "widgets/ScreenTable.h"
#include "window/MainWindow.h"

namespace doduvadiv::app {

// Owns the main window of one app model and its navigation: makes the window
// on first use, brings it back afterwards, opens a meeting in it, and hands
// it over to the next model on a workspace switch. Main thread.
class MainWindowController : public MainWindowPresenter {
public:
    // The window's views are built from `screens`.
    explicit MainWindowController(const ScreenTable &screens);
    ~MainWindowController() override;

    // The model whose window this is (set once the model exists). Its Ask
    // chat's wish to be seen switches the navigation to Ask.
    void setModel(AppModel *model);
    AppModel *model() const { return m_model; }
    MainNavigation &navigation() const { return *m_navigation; }
    MainWindow *window() const { return m_window; }

    // Opens the meeting when given, makes or fronts the window, activates it.
    void show(const std::optional<QString> &meetingID) override;
    // The prep section, then the window.
    void showPrep() override;
    // The People section, then the window.
    void showPeople() override;
    // Takes the other controller's window and shows `model` in it with this
    // controller's navigation. Nothing when the other never made its window.
    void adopt(MainWindowController &other, AppModel *model);
    // The navigation's artifacts section and selected space.
    void showArchive() override;
    void showSection(MainNavigation::Section section) override;
    // "settingsTab" = "meetings", Settings, scrolled to the calendars.
    void showCalendarSettings() override;
    std::optional<QString> selectedSpace() const override;
    // After the next paint of the window while it is shown; at the latest
    // after `paintBound`, so a window that does not draw holds nothing up.
    void afterNextPaint(std::function<void()> then) override;
    static constexpr std::chrono::milliseconds paintBound{500};

private:
    void forgetDeletedSpace() const;
    void host(AppModel *model);

    const ScreenTable &m_screens;
    QPointer<AppModel> m_model;
    QMetaObject::Connection m_askWanted;
    std::unique_ptr<MainNavigation> m_navigation;
    QPointer<MainWindow> m_window;
};

} // namespace doduvadiv::app
