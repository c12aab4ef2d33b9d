// The after-call work of a real app model on a manual clock, with dunst on a
// private bus and display as the notification service.
#include "model/AppModel.h"

#include "DesktopNotifications.h"
#include "base/Settings.h"
#include "support/NotificationRig.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"

#include <QJsonObject>
#include <QTest>

using namespace doduvadiv;

namespace {
// 2026-01-10 is a Saturday; the task is due on Monday the 12th.
QDateTime local(int day, int h, int m = 0) { return QDateTime(QDate(2026, 1, day), QTime(h, m), Qt::LocalTime); }

WorkItem task(const QString &id, const QString &title, const QString &due) {
    WorkItem w;
    w.id = id;
    w.title = title;
    w.due = due;
    w.createdAt = local(9, 16); // Friday afternoon
    w.meetingTitle = QStringLiteral("Pricing review");
    return w;
}
} // namespace

class TestBriefingIntegration : public QObject {
    Q_OBJECT

    struct Rig {
        test::TestEnv env;
        test::NotificationRig bus;
        std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(local(10, 10));
        std::shared_ptr<DesktopNotifications> notifications;
        std::unique_ptr<AppModel> model;

        bool start() {
            if (!bus.startBus() || !bus.startDunst())
                return false;
            test::configureProvider();
            notifications = std::make_shared<DesktopNotifications>(bus.bus(), clock);
            AppServices services = test::recordedServices(std::make_shared<test::WindowRecorder>());
            services.clock = clock;
            services.notifier = notifications;
            model = std::make_unique<AppModel>(services);
            return true;
        }
        ~Rig() {
            if (model)
                model->retire();
        }
    };

private Q_SLOTS:
    // A task due Monday, ticked on Saturday: one pending "task-…" at Monday
    // 09:00 ("Due today"), shown by dunst when that minute starts; marking a
    // task done withdraws its reminder.
    void taskReminderAtMondayNine() {
        Rig rig;
        if (!rig.start())
            QSKIP(qPrintable(rig.bus.problem()));
        const QString id = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
        const QString other = QStringLiteral("6F1A2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
        rig.model->data()->setWorkItems({task(id, "Send the deck", "Monday"), task(other, "Book a room", "Monday")});
        QTRY_COMPARE_WITH_TIMEOUT(rig.notifications->pendingIdentifiers(),
                                  QStringList({"task-" + id, "task-" + other}), 10000);
        QCOMPARE(rig.notifications->pendingMinute("task-" + id), std::optional<QDateTime>(local(12, 9)));

        std::vector<WorkItem> items = rig.model->data()->workItems();
        items[1].setStatus(WorkItem::Status::Done);
        rig.model->data()->setWorkItems(items);
        QTRY_COMPARE_WITH_TIMEOUT(rig.notifications->pendingIdentifiers(), QStringList({"task-" + id}), 10000);

        rig.clock->set(local(12, 8, 59));
        rig.notifications->checkDue();
        QTest::qWait(300);
        QCOMPARE(rig.bus.closedHistory().size(), 0);
        rig.clock->set(local(12, 9));
        rig.notifications->checkDue();
        QTRY_COMPARE_WITH_TIMEOUT(rig.bus.closedHistory().size(), 1, 10000);
        const QJsonObject shown = rig.bus.closedHistory().at(0).toObject();
        QCOMPARE(shown.value("summary").toString(), QStringLiteral("Due today: Send the deck"));
        QCOMPARE(shown.value("body").toString(), QStringLiteral("You said you'd do this in Pricing review."));
    }
};

int main(int argc, char **argv) {
    // Reminder times and weekday names are the user's: pin both.
    qputenv("TZ", "Europe/Berlin");
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    TestBriefingIntegration test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_briefing_integration.moc"
