#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

#include "host/AppHost.h"
#include "model/AppModel.h"

namespace doduvadiv::app {

// The tray icon and its menu, following the host's current model: the icon
// shows whether a meeting is live, the menu is the model's. A click opens
// the menu. Main thread.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(AppHost *host, QObject *parent = nullptr);
    ~TrayIcon() override;

    QSystemTrayIcon *icon() const { return m_icon; }
    QMenu *menu() const { return m_menu; }
    // The name of the picture shown: "MenuBarIcon" or "MenuBarIconActive".
    QString iconName() const { return m_iconName; }
    // The icon theme's name for a picture: the symbolic files `make install`
    // puts in hicolor, which desktops recolour for their panels.
    static QString themeName(const QString &iconName);

public Q_SLOTS:
    void refresh();

private:
    void bind(AppModel *model);

    QPointer<AppHost> m_host;
    QPointer<AppModel> m_model;
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    QString m_iconName;
};

} // namespace doduvadiv::app
