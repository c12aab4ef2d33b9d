#include "DesktopNotifications.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QTest>

using namespace doduvadiv;

class TestDesktopNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A bus without a notification service (no display for one to start on):
    // nothing is posted, nothing hangs.
    void noServiceMeansUnavailable() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under scripts/with-services)");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        DesktopNotifications notifications;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!QCoro::waitFor(notifications.available()));
        QVERIFY(!QCoro::waitFor(notifications.post(QStringLiteral("n1"), QStringLiteral("Title"),
                                                   QStringLiteral("Body"), QVariantMap{{"task", "x"}})));
        QVERIFY(timer.elapsed() < 3 * DesktopNotifications::callTimeoutMs + 1000);
        notifications.withdraw(QStringLiteral("n1"));
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"
