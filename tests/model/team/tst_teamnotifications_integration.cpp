// The team's notices as the desktop shows them: the app model on the loopback
// account server posts through the real notification client to dunst on a
// private bus. One new notice is shown on its own; several make one summary.
#include "support/TestMain.h"
#include "model/team/TeamModelRig.h"

#include "DesktopNotifications.h"
#include "support/NotificationRig.h"

#include <QJsonArray>

using namespace doduvadiv;

namespace tst_teamnotifications_integration {

using Rig = test::TeamModelRig;

class TestTeamNotificationsIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newNoticesReachTheDesktop() {
        test::NotificationRig bus;
        if (!bus.startBus() || !bus.startDunst())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(bus.problem()));
        Rig rig;
        rig.server.notices.append(Rig::notice("n0", "comment", rig.alpha)); // known before: never shown
        AppServices services = rig.services();
        services.notifier = std::make_shared<DesktopNotifications>(bus.bus(), rig.clock);
        auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(*model));
        QTRY_VERIFY_WITH_TIMEOUT(model->inbox()->inbox().has_value(), 10000);
        QCOMPARE(bus.displayed(), 0);

        // One: its own headline and text.
        rig.server.notices.prepend(Rig::notice("n1", "mention", rig.alpha, false, ""));
        doduvadiv::waitFor(model->inbox()->loadInbox());
        QTRY_COMPARE_WITH_TIMEOUT(bus.displayed(), 1, 10000);
        QJsonArray shown = bus.closedHistory();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].toObject().value("summary").toString(), QStringLiteral("ann@team.test mentioned you on “Standup”"));
        QCOMPARE(shown[0].toObject().value("body").toString(), QStringLiteral("text of n1"));

        // Four: one summary with three lines.
        const char *kinds[] = {"comment", "assign", "done", "mention"};
        for (int i = 0; i < 4; ++i)
            rig.server.notices.prepend(Rig::notice(QString("m%1").arg(i), kinds[i], rig.alpha));
        doduvadiv::waitFor(model->inbox()->loadInbox());
        QTRY_COMPARE_WITH_TIMEOUT(bus.displayed(), 1, 10000);
        shown = bus.closedHistory();
        QCOMPARE(shown.size(), 2);
        const QJsonObject summary = shown[0].toObject();
        QCOMPARE(summary.value("summary").toString(), QStringLiteral("4 updates from your team"));
        QCOMPARE(summary.value("body").toString().split(u'\n').size(), 3);

        // Nothing new: nothing more on screen.
        doduvadiv::waitFor(model->inbox()->loadInbox());
        QTest::qWait(300);
        QCOMPARE(bus.displayed(), 0);
        model->retire();
    }
};

} // namespace tst_teamnotifications_integration

using tst_teamnotifications_integration::TestTeamNotificationsIntegration;
DODUVADIV_TEST_GUILESS_MAIN(TestTeamNotificationsIntegration)
#include "tst_teamnotifications_integration.moc"
