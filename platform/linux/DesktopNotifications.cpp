#include "DesktopNotifications.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>

namespace doduvadiv {

namespace {
const QString interface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage method(const QString &name) {
    return QDBusMessage::createMethodCall(DesktopNotifications::service, DesktopNotifications::path, interface, name);
}
} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(bus) {
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

QCoro::Task<bool> DesktopNotifications::available() {
    const QDBusPendingCall call = m_bus.asyncCall(method(QStringLiteral("GetServerInformation")), callTimeoutMs);
    const QDBusMessage reply = co_await call;
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<bool> DesktopNotifications::bodyTakesMarkup() {
    if (m_markup)
        co_return *m_markup;
    QPointer<DesktopNotifications> self(this);
    const QDBusPendingCall call = m_bus.asyncCall(method(QStringLiteral("GetCapabilities")), callTimeoutMs);
    const QDBusMessage reply = co_await call;
    const bool markup = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                        reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
    if (self)
        self->m_markup = markup;
    co_return markup;
}

QCoro::Task<bool> DesktopNotifications::post(QString id, QString title, QString body, QVariantMap userInfo) {
    QPointer<DesktopNotifications> self(this);
    // Bodies are plain text: a service that reads markup gets it escaped.
    const bool markup = co_await bodyTakesMarkup();
    if (!self)
        co_return false;
    if (markup)
        body = body.toHtmlEscaped();
    uint replaces = 0;
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it)
        if (it->id == id)
            replaces = it.key();
    QDBusMessage message = method(QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("doduvadiv")},
                            {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    message << QStringLiteral("Doduvadiv") << replaces << QStringLiteral("doduvadiv") << title << body
            << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
    const QDBusPendingCall call = m_bus.asyncCall(message, callTimeoutMs);
    const QDBusMessage reply = co_await call;
    if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return false;
    const uint serverID = reply.arguments().first().toUInt();
    if (replaces != 0)
        m_posted.remove(replaces);
    m_posted.insert(serverID, Posted{id, userInfo});
    co_return true;
}

void DesktopNotifications::withdraw(const QString &id) {
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (it->id != id)
            continue;
        QDBusMessage message = method(QStringLiteral("CloseNotification"));
        message << it.key();
        m_bus.asyncCall(message, callTimeoutMs);
        m_posted.erase(it);
        return;
    }
}

void DesktopNotifications::onActionInvoked(uint serverID, const QString &action) {
    if (action != QLatin1String("default"))
        return;
    const auto it = m_posted.find(serverID);
    if (it == m_posted.end())
        return; // another program's notification
    const QVariantMap userInfo = it->userInfo;
    m_posted.erase(it);
    QDBusMessage message = method(QStringLiteral("CloseNotification"));
    message << serverID;
    m_bus.asyncCall(message, callTimeoutMs);
    Q_EMIT clicked(userInfo);
}

void DesktopNotifications::onClosed(uint serverID, uint) { m_posted.remove(serverID); }

} // namespace doduvadiv
