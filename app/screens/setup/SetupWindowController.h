#pragma once

#include "widgets/ScreenTable.h"
#include "model/workspace/Presenters.h"
#include "screens/setup/SetupView.h"

#include <QPointer>

class QWidget;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// The first-run setup window: made on the first show and kept for the
// model's lifetime; closing it only hides it, with its step. A show from the
// start forgets "setupStep" and puts a fresh view at the welcome step. One
// window per model. Main thread.
class SetupWindowController : public SetupWindowPresenter {
public:
    static inline const QString windowTitle = QStringLiteral("Set up Doduvadiv");
    // Kept free for the title bar until the window manager has framed the window.
    static constexpr int titleBarAllowance = 40;

    // The window's views are built from `screens`.
    explicit SetupWindowController(const ScreenTable &screens) : m_screens(screens) {}
    ~SetupWindowController() override;

    void setModel(AppModel *model) { m_model = model; }
    void show(bool fromStart) override;
    void showWithoutActivating() override;
    void close() override;

    QWidget *window() const { return m_window; }
    // The window's content; absent before the first show.
    SetupView *view() const { return m_view; }

private:
    void build();
    // A new view for the model in place of the old one, which goes with its step.
    void replaceContent();
    // The view no taller than the screen has room for, the window's frame included.
    void fitToScreen();

    const ScreenTable &m_screens;
    QPointer<AppModel> m_model;
    QPointer<QWidget> m_window;
    QPointer<SetupView> m_view;
};

} // namespace doduvadiv::app
