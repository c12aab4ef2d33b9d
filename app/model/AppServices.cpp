/*
 * Fills the gaps in a set of services, so that the members handled here can be called without
 * first testing them for empty. Members not tested below, such as speech, audioProcesses and
 * capture, stay as the caller left them.
 */
#include "model/AppServices.h"

namespace doduvadiv {

namespace {
class SilentPanel : public PanelPresenter {
public:
    void show() override {}
    void hide(double) override {}
};
class SilentMainWindow : public MainWindowPresenter {
public:
    void show(const std::optional<QString> &) override {}
};
class SilentSetupWindow : public SetupWindowPresenter {
public:
    void show(bool) override {}
    void close() override {}
};

} // namespace

void AppServices::fillMissing() {
    if (!clock)
        clock = Clock::shared();
    if (!calendar)
        calendar = std::make_shared<CalendarService>();
    if (!telemetry)
        telemetry = std::make_shared<NoTelemetry>();
    if (!notifier)
        notifier = std::make_shared<NoNotifier>();
    if (!panel)
        panel = std::make_shared<SilentPanel>();
    if (!mainWindow)
        mainWindow = std::make_shared<SilentMainWindow>();
    if (!setupWindow)
        setupWindow = std::make_shared<SilentSetupWindow>();
    // Answers false, so a caller is told that the address was not opened.
    if (!openURL)
        openURL = [](const QUrl &) { return false; };
    if (!activate)
        activate = [] {};
}

} // namespace doduvadiv
