#include "tray/TrayIcon.h"

#include "tray/MenuContent.h"

#include "model/workspace/AppHost.h"
#include "model/AppModel.h"

#include "widgets/Symbols.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace doduvadiv::app {

TrayIcon::TrayIcon(AppHost *host, QObject *parent) : QObject(parent), m_host(host) {
    m_menu = new QMenu;
    m_icon = new QSystemTrayIcon(this);
    m_icon->setToolTip(QStringLiteral("Doduvadiv"));
    m_icon->setContextMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, [this] { MenuContent::fill(m_menu, m_model); });
    // A left click opens the same menu.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            const QRect area = m_icon->geometry();
            m_menu->popup(area.isValid() ? area.bottomLeft() : QCursor::pos());
        }
    });
    if (m_host)
        connect(m_host, &AppHost::modelChanged, this, [this](AppModel *model) { bind(model); });
    bind(m_host ? m_host->model() : nullptr);
}

TrayIcon::~TrayIcon() { delete m_menu; }

void TrayIcon::bind(AppModel *model) {
    if (m_model)
        disconnect(m_model->live(), nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        connect(m_model->live(), &LiveMeeting::statusChanged, this, &TrayIcon::refresh);
        connect(m_model->live(), &LiveMeeting::currentChanged, this, &TrayIcon::refresh);
    }
    refresh();
}

void TrayIcon::refresh() {
    const bool active = m_model && m_model->live()->isActive();
    const QString name = active ? QStringLiteral("MenuBarIconActive") : QStringLiteral("MenuBarIcon");
    if (name != m_iconName || m_icon->icon().isNull()) {
        m_iconName = name;
        m_icon->setIcon(Symbols::icon(name, QApplication::palette().color(QPalette::WindowText)));
    }
    if (m_menu->isVisible())
        MenuContent::fill(m_menu, m_model);
}

} // namespace doduvadiv::app
