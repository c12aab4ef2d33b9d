#include "tray/TrayIcon.h"

#include "tray/MenuContent.h"

#include "model/workspace/AppHost.h"
#include "model/AppModel.h"

#include "widgets/Symbols.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace doduvadiv::app {

namespace {
// The tray cannot tell us its panel's colour, and panels come light and dark:
// the glyph is drawn in the desktop's text colour on a thin halo of its
// background colour, which reads on either.
QIcon panelIcon(const QString &name) {
    const QPalette palette = QApplication::palette();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const QPixmap glyph = Symbols::pixmap(name, size, palette.color(QPalette::WindowText));
        const QPixmap halo = Symbols::pixmap(name, size, palette.color(QPalette::Window));
        QPixmap picture(glyph.size());
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        const int reach = qMax(1, size / 16);
        for (int dx = -reach; dx <= reach; ++dx)
            for (int dy = -reach; dy <= reach; ++dy)
                painter.drawPixmap(dx, dy, halo);
        painter.drawPixmap(0, 0, glyph);
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}
} // namespace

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
        m_icon->setIcon(panelIcon(name));
    }
    if (m_menu->isVisible())
        MenuContent::fill(m_menu, m_model);
}

} // namespace doduvadiv::app
