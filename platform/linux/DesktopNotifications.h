#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace doduvadiv {

// The desktop's notification service (org.freedesktop.Notifications) over
// D-Bus. A notification carries user information that comes back when the
// user clicks it. Main thread.
class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // How long a call to the service may take before it counts as absent.
    static constexpr int callTimeoutMs = 2000;

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Whether a notification service answers.
    QCoro::Task<bool> available();

    // Shows one notification with a plain-text body; posting the same id
    // again replaces it. False when the service did not take it.
    QCoro::Task<bool> post(QString id, QString title, QString body, QVariantMap userInfo);
    // Takes a shown notification away.
    void withdraw(const QString &id);

Q_SIGNALS:
    // The user clicked a notification of ours; it is closed already.
    void clicked(const QVariantMap &userInfo);

private Q_SLOTS:
    void onActionInvoked(uint serverID, const QString &action);
    void onClosed(uint serverID, uint reason);

private:
    QCoro::Task<bool> bodyTakesMarkup();

    QDBusConnection m_bus;
    struct Posted {
        QString id;
        QVariantMap userInfo;
    };
    QHash<uint, Posted> m_posted;
    std::optional<bool> m_markup;
};

} // namespace doduvadiv
