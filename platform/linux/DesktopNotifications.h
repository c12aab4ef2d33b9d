#pragma once

#include "base/Clock.h"
#include "base/NotificationSchedule.h"
#include "base/Notifier.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace doduvadiv {

// The desktop's notification service (org.freedesktop.Notifications) over
// D-Bus. A notification carries user information that comes back when the
// user clicks it. The service has no delivery times, so requests for a later
// minute wait in our own schedule, in memory, and are shown when their minute
// starts. Main thread.
class DesktopNotifications : public QObject, public Notifier {
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // How long a call to the service may take before it counts as absent: the
    // bus's own default. An absent service is answered at once by the bus; one
    // that is just starting, or on a busy machine, can take seconds, and a
    // shorter wait dropped its notifications.
    static constexpr int callTimeoutMs = 25000;

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  std::shared_ptr<Clock> clock = Clock::shared(), QObject *parent = nullptr);

    // Whether a notification service answers.
    QCoro::Task<bool> available() override;
    // There is no permission to ask for: authorized means the service answers.
    QCoro::Task<bool> authorize() override;
    std::optional<QString> lastError() const override { return m_lastError; }
    // A request whose minute has begun is shown at once; a later one waits
    // in the schedule (a reused identifier replaces the waiting one).
    void post(QString id, QString title, QString body, QVariantMap info,
              std::optional<QDateTime> at = std::nullopt) override;
    QStringList pendingIdentifiers() const override { return m_schedule.identifiers(); }
    // The minute a waiting request is for.
    std::optional<QDateTime> pendingMinute(const QString &id) const;
    void withdrawPending(const QStringList &ids) override;

    // Shows one notification with a plain-text body; showing the same id
    // again replaces it. False when the service did not take it.
    QCoro::Task<bool> show(QString id, QString title, QString body, QVariantMap userInfo);
    // Takes a shown notification away.
    void withdraw(const QString &id);
    // Shows what is due by the clock now and arms the timer for the rest
    // (also after the machine wakes).
    void checkDue();

Q_SIGNALS:
    // The user clicked a notification of ours; it is closed already.
    void clicked(const QVariantMap &userInfo);

private Q_SLOTS:
    void onActionInvoked(uint serverID, const QString &action);
    void onClosed(uint serverID, uint reason);

private:
    QCoro::Task<bool> bodyTakesMarkup();
    QCoro::Task<void> showLater(QString id, QString title, QString body, QVariantMap info);
    void arm();

    QDBusConnection m_bus;
    std::shared_ptr<Clock> m_clock;
    NotificationSchedule m_schedule;
    QTimer m_timer;
    std::optional<QString> m_lastError;
    struct Posted {
        QString id;
        QVariantMap userInfo;
    };
    QHash<uint, Posted> m_posted;
    // Identifiers whose Notify call is out: the service's id for them is not
    // known yet, so a second show waits here and a withdrawal is kept
    // for when the id comes back.
    struct Next {
        QString title;
        QString body;
        QVariantMap userInfo;
    };
    QHash<QString, std::optional<Next>> m_notifying;
    QSet<QString> m_withdrawnWhileOut;
    std::optional<bool> m_markup;
};

} // namespace doduvadiv
