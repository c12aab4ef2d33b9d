#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "host/AppHost.h"
#include "model/AppModel.h"

namespace doduvadiv {
class DesktopNotifications;
} // namespace doduvadiv

namespace doduvadiv::app {

class MainWindowController;
class SetupWindowController;
class TrayIcon;

// Connects the desktop to the current app model: builds the host on the real
// services, the tray icon and the notification service, and handles links,
// a reopening launch, notification clicks and quitting. Main thread.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // `telemetry` is the one diagnostics sink of the process, shared by every model.
    explicit AppDelegate(std::shared_ptr<TelemetrySink> telemetry = std::make_shared<NoTelemetry>(),
                         QObject *parent = nullptr);
    ~AppDelegate() override;

    // The real back ends, with this model's two window controllers.
    static AppServices desktopServices(std::shared_ptr<MainWindowController> mainWindow,
                                       std::shared_ptr<SetupWindowController> setupWindow,
                                       std::shared_ptr<Notifier> notifier);

    // Builds the host (and its first model) and notifications; the tray once
    // a window has drawn (or a second on).
    void start();
    AppHost *host() const { return m_host; }
    TrayIcon *tray() const { return m_tray; } // none until then
    DesktopNotifications *notifications() const { return m_notifications.get(); }

    // A later launch's arguments (or the first launch's): links are opened;
    // none at all is a reopen.
    void handleArguments(const QStringList &arguments);
    // With no window visible: the main window, or setup while it is not done.
    void reopen();
    void notificationClicked(const QVariantMap &userInfo);
    // Where a clicked notification leads in the model's main window: a
    // section, and the recap, guide or draft review it names.
    static void routeNotification(AppModel *model, const QVariantMap &userInfo);
    // Saves a live meeting (when there is a model) and says goodbye (always);
    // runs once, before the process ends.
    void applicationWillTerminate();

    // The icon theme's "doduvadiv", or the copy built into the program.
    static QIcon applicationIcon();
    // The copy built into the program, found without searching the icon themes.
    static QIcon builtInIcon();
    // The same, drawn once at each size an X11 window hands its window
    // manager, in bands: as an SVG icon every new window drew it at those
    // sizes as it was made (its first frame waiting for the raster engine's
    // pool on the larger ones).
    static QIcon firstWindowIcon();
    // Those sizes (Qt's for an icon that has none of its own).
    static constexpr int windowIconSizes[] = {16, 32, 64, 128};
    // The two controllers behind a model of this application.
    static MainWindowController *mainWindowOf(AppModel *model);

private:
    void showTray();
    QPointer<AppHost> m_host;
    TrayIcon *m_tray = nullptr;
    // Shared with every model: scheduled requests outlive a workspace switch.
    std::shared_ptr<DesktopNotifications> m_notifications;
    std::shared_ptr<TelemetrySink> m_telemetry;
    bool m_terminated = false;
};

} // namespace doduvadiv::app
