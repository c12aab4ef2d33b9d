#include "support/TestMain.h"
#include "DesktopNotifications.h"

#include "support/NotificationRig.h"
#include "support/TestEnv.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace doduvadiv;

namespace {
QString summaryAt(const QJsonArray &history, int i) { return history.at(i).toObject().value("summary").toString(); }
QString bodyAt(const QJsonArray &history, int i) { return history.at(i).toObject().value("body").toString(); }
} // namespace

class TestDesktopNotifications : public QObject {
    Q_OBJECT

    // A private bus with dunst on it; null, with the reason in m_problem, when it does not come up.
    std::unique_ptr<test::NotificationRig> dunst() {
        auto rig = std::make_unique<test::NotificationRig>();
        if (!rig->startBus() || !rig->startDunst()) {
            m_problem = rig->problem();
            return nullptr;
        }
        return rig;
    }
    QString m_problem;

private Q_SLOTS:
    // A bus without a notification service: nothing is posted, nothing hangs,
    // and authorization fails with the bus's own reason. With a display at
    // hand, an installed notification service must not be started on demand.
    void noServiceMeansUnavailable() {
        test::XvfbDisplay display;
        if (!display.start())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(display.problem()));
        const std::optional<QByteArray> savedDisplay =
            qEnvironmentVariableIsSet("DISPLAY") ? std::optional(qgetenv("DISPLAY")) : std::nullopt;
        qputenv("DISPLAY", display.display().toUtf8());
        const auto restoreDisplay = qScopeGuard([&] {
            if (savedDisplay)
                qputenv("DISPLAY", *savedDisplay);
            else
                qunsetenv("DISPLAY");
        });
        test::NotificationRig rig;
        if (!rig.startBus())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(rig.problem()));
        QVERIFY(!rig.bus().interface()->activatableServiceNames().value().contains("org.freedesktop.Notifications"));
        DesktopNotifications notifications(rig.bus());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!QCoro::waitFor(notifications.available()));
        QVERIFY(!notifications.lastError());
        QVERIFY(!QCoro::waitFor(notifications.authorize()));
        QVERIFY(notifications.lastError());
        QVERIFY2(notifications.lastError()->contains("org.freedesktop.Notifications"),
                 qPrintable(*notifications.lastError()));
        QVERIFY(!QCoro::waitFor(notifications.show(QStringLiteral("n1"), QStringLiteral("Title"),
                                                   QStringLiteral("Body"), QVariantMap{{"task", "x"}})));
        notifications.post("n2", "Title", "Body", {});
        QVERIFY(timer.elapsed() < 3 * DesktopNotifications::callTimeoutMs + 15000);
        notifications.withdraw(QStringLiteral("n1"));
    }

    // Bodies are plain text: with a markup-reading service, "&", "<" and ">"
    // arrive as typed.
    void bodyIsPlainText() {
        auto rig = dunst();
        if (!rig)
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(m_problem));
        DesktopNotifications notifications(rig->bus());
        QVERIFY(QCoro::waitFor(notifications.authorize()));
        notifications.post("briefing-1", "Q&A <prep>", "Bring <b>R&D</b> numbers", {{"briefing", "1"}});
        QTRY_COMPARE_WITH_TIMEOUT(rig->closedHistory().size(), 1, 5000);
        const QJsonArray history = rig->closedHistory();
        QCOMPARE(bodyAt(history, 0), QStringLiteral("Bring <b>R&D</b> numbers"));
    }

    // A later request waits for its minute; the same identifier replaces the
    // waiting one, and a withdrawn one never shows.
    void scheduledRequestsShowWhenTheirMinuteStarts() {
        auto rig = dunst();
        if (!rig)
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(m_problem));
        auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(8, 58, 30), Qt::LocalTime));
        DesktopNotifications notifications(rig->bus(), clock);
        const QDateTime nine(QDate(2026, 3, 2), QTime(9, 0), Qt::LocalTime);
        notifications.post("task-A", "Old title", "", {}, nine);
        notifications.post("task-A", "Due today: A", "From your tasks.", {{"task", "A"}}, nine);
        notifications.post("task-B", "Due today: B", "From your tasks.", {}, nine);
        notifications.withdrawPending({"task-B"});
        QCOMPARE(notifications.pendingIdentifiers(), QStringList({"task-A"}));

        clock->set(nine.addSecs(-1));
        notifications.checkDue();
        QTest::qWait(300);
        QCOMPARE(rig->closedHistory().size(), 0);
        clock->set(nine);
        notifications.checkDue();
        QVERIFY(notifications.pendingIdentifiers().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(rig->closedHistory().size(), 1, 5000);
        QCOMPARE(summaryAt(rig->closedHistory(), 0), QStringLiteral("Due today: A"));
    }

    // A request whose minute has begun shows at once; showing the same
    // identifier again replaces the shown notification, also when the second
    // comes before the service has answered the first.
    void reusedIdentifierReplacesTheShownOne_data() {
        QTest::addColumn<bool>("waitForFirst");
        QTest::newRow("after the first shows") << true;
        QTest::newRow("while the first is on its way") << false;
    }
    void reusedIdentifierReplacesTheShownOne() {
        QFETCH(bool, waitForFirst);
        auto rig = dunst();
        if (!rig)
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(m_problem));
        auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 40), Qt::LocalTime));
        DesktopNotifications notifications(rig->bus(), clock);
        notifications.post("briefing-7", "Standup in 5 min", "", {}, clock->now().addSecs(-30));
        if (waitForFirst)
            QTRY_COMPARE_WITH_TIMEOUT(rig->displayed(), 1, 5000);
        notifications.post("briefing-7", "Standup in 4 min", "", {});
        QTRY_COMPARE_WITH_TIMEOUT(rig->displayed(), 1, 5000);
        QTest::qWait(500);
        QCOMPARE(rig->displayed(), 1);
        const QJsonArray history = rig->closedHistory();
        QCOMPARE(history.size(), 1);
        QCOMPARE(summaryAt(history, 0), QStringLiteral("Standup in 4 min"));
    }

    // Taking a notification away before the service has answered its post
    // still closes it once the answer names it.
    void withdrawalWhileThePostIsOut() {
        auto rig = dunst();
        if (!rig)
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(m_problem));
        DesktopNotifications notifications(rig->bus());
        auto showing = notifications.show("task-A", "Due today: A", "", {});
        notifications.withdraw("task-A");
        QVERIFY(QCoro::waitFor(std::move(showing)));
        QTest::qWait(500);
        QCOMPARE(rig->displayed(), 0);
        QCOMPARE(rig->closedHistory().size(), 1); // it did reach the service
    }

    // A service that takes seconds to answer (just started, or the machine
    // busy) is there: the announcement waits for it instead of being dropped.
    void aSlowServiceIsStillThere() {
        auto rig = dunst();
        if (!rig)
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(m_problem));
        DesktopNotifications notifications(rig->bus());
        rig->pauseDunst();
        auto resume = qScopeGuard([&] { rig->resumeDunst(); });
        QTimer::singleShot(3000, [&] { rig->resumeDunst(); });
        QVERIFY(QCoro::waitFor(notifications.authorize()));
        QVERIFY(QCoro::waitFor(notifications.available()));
        notifications.post("update-3.1", "Doduvadiv 3.1 is available", "", {});
        QTRY_COMPARE_WITH_TIMEOUT(rig->closedHistory().size(), 1, 60000);
    }

    // The service leaving while a post is out: the post ends, nothing blocks.
    void serviceLeavingMidPost() {
        auto rig = dunst();
        if (!rig)
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(m_problem));
        DesktopNotifications notifications(rig->bus());
        QVERIFY(QCoro::waitFor(notifications.available()));
        notifications.post("briefing-1", "Title", "Body", {});
        rig->stopDunst();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!QCoro::waitFor(notifications.authorize()));
        QVERIFY(timer.elapsed() < 3 * DesktopNotifications::callTimeoutMs + 15000);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"
