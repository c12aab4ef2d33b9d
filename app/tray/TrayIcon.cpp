/*
 * Keeps the tray icon and its menu in step with the host's current model. A model change goes to
 * bind(), which moves the meeting's signals over to the new model, and then to refresh(), which
 * picks the picture and refills the menu if it is open. A closed menu is filled only when it is
 * about to show. While the object lives it also gives TrayArea the icon's place on screen.
 */
#include "tray/TrayIcon.h"
#include "widgets/TrayArea.h"

#include "tray/MenuContent.h"

#include "host/AppHost.h"
#include "model/AppModel.h"

#include "widgets/Symbols.h"

#include <QApplication>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSystemTrayIcon>

namespace doduvadiv::app {

namespace {
// The tray cannot tell us its panel's colour, and panels come light and dark:
// the glyph is drawn in the desktop's text colour on a thin halo of its
// background colour, which reads on either.
QIcon panelDrawing(const QString &name) {
    const QPalette palette = QApplication::palette();
    QIcon icon;
    // The icon carries a picture for each of several sizes, so a tray can take one near its
    // panel's height.
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const QPixmap glyph = Symbols::pixmap(name, size, palette.color(QPalette::WindowText));
        const QPixmap halo = Symbols::pixmap(name, size, palette.color(QPalette::Window));
        QPixmap picture(glyph.size());
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // The halo grows with the picture: one pixel at 16 to 24, two at 32, three at 48 and four
        // at 64.
        const int reach = qMax(1, size / 16);
        // Stamping the background glyph at each offset thickens it on all sides; a reach of 1
        // gives nine stamps. The real glyph must come after them to lie on top.
        for (int dx = -reach; dx <= reach; ++dx)
            for (int dy = -reach; dy <= reach; ++dy)
                painter.drawPixmap(dx, dy, halo);
        painter.drawPixmap(0, 0, glyph);
        // Painting ends before the icon takes the pixmap, which should not be copied with a
        // painter still active on it.
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

// Our drawing under an icon theme's name. A status notifier host reads the
// name and draws the installed symbolic file in its panel's own colours;
// where Qt draws the icon itself (an XEmbed tray) the drawing shows.
class NamedDrawing : public QIconEngine {
public:
    NamedDrawing(QIcon drawing, QString name) : m_drawing(std::move(drawing)), m_name(std::move(name)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        m_drawing.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return m_drawing.actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return m_drawing.pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return m_drawing.availableSizes(mode, state);
    }
    QString iconName() override { return m_name; }
    // QIcon clones its engine when a shared icon is changed, so the copy has to keep the name as
    // well as the drawing.
    QIconEngine *clone() const override { return new NamedDrawing(m_drawing, m_name); }

private:
    QIcon m_drawing;
    QString m_name;
};

// The name is passed on only if the theme has it; otherwise a host would look up a name that leads
// to no picture. The returned QIcon owns the engine.
QIcon panelIcon(const QString &name) {
    const QString themed = TrayIcon::themeName(name);
    if (!QIcon::hasThemeIcon(themed))
        return panelDrawing(name);
    return QIcon(new NamedDrawing(panelDrawing(name), themed));
}
} // namespace

TrayIcon::TrayIcon(AppHost *host, QObject *parent) : QObject(parent), m_host(host) {
    // The menu has no parent, since a QMenu takes only a widget as one, and setContextMenu() does
    // not take ownership. The destructor therefore deletes it.
    m_menu = new QMenu;
    m_icon = new QSystemTrayIcon(this);
    m_icon->setToolTip(QStringLiteral("Doduvadiv"));
    m_icon->setContextMenu(m_menu);
    // The guarded pointer lets the source outlive the icon: a missing or hidden icon gives an
    // empty rectangle.
    TrayArea::setSource([icon = QPointer<QSystemTrayIcon>(m_icon)] {
        return icon && icon->isVisible() ? icon->geometry() : QRect();
    });
    connect(m_menu, &QMenu::aboutToShow, this, [this] { MenuContent::fill(m_menu, m_model); });
    // A left click opens the same menu.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            const QRect area = m_icon->geometry();
            // Some trays do not report where the icon is; the menu then opens at the mouse
            // pointer.
            m_menu->popup(area.isValid() ? area.bottomLeft() : QCursor::pos());
        }
    });
    if (m_host)
        connect(m_host, &AppHost::modelChanged, this, [this](AppModel *model) { bind(model); });
    // The signal tells only of later changes, so the present model is bound by hand. The menu and
    // icon must exist by now, as refresh() uses both.
    bind(m_host ? m_host->model() : nullptr);
}

TrayIcon::~TrayIcon() {
    TrayArea::setSource({});
    delete m_menu;
}

QString TrayIcon::themeName(const QString &iconName) {
    return iconName == QStringLiteral("MenuBarIconActive") ? QStringLiteral("doduvadiv-active-symbolic")
                                                           : QStringLiteral("doduvadiv-symbolic");
}

void TrayIcon::bind(AppModel *model) {
    // Without this the former model's meeting would go on driving refresh(), and binding the same
    // model twice would refresh twice for each signal.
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
    // Status changes that leave the picture the same do not redraw it. The first call gets through
    // because m_iconName is still empty.
    if (name != m_iconName || m_icon->icon().isNull()) {
        m_iconName = name;
        m_icon->setIcon(panelIcon(name));
    }
    // An open menu has already had its aboutToShow, so it must be refilled here to show the new
    // state.
    if (m_menu->isVisible())
        MenuContent::fill(m_menu, m_model);
}

} // namespace doduvadiv::app
