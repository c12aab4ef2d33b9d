/*
 * Checks how NotificationRouting::steps turns a notification's key-value map into an ordered list
 * of steps. Each data row pairs one map with the list it should give, and a single test function
 * compares the two whole, so kind, text and order all have to match. Unknown keys and values that
 * can't be used expect an empty list.
 */
#include "support/TestMain.h"
#include "model/briefings/NotificationRouting.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_notificationrouting {
using NotificationRouting::Kind;
using NotificationRouting::Step;

namespace {
const QString uuid = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
}

class TestNotificationRouting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void notificationKeysRoute_data() {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("briefing") << QVariantMap{{"briefing", "ev1"}} << QList<Step>{{Kind::Briefing, "ev1"}};
        // Goes in as lower case and must come out as the upper-case constant, so the id is
        // normalised and not passed through.
        QTest::newRow("task") << QVariantMap{{"task", uuid.toLower()}} << QList<Step>{{Kind::Task, uuid}};
        QTest::newRow("task not a UUID") << QVariantMap{{"task", "42"}} << QList<Step>{};
        QTest::newRow("task of wrong type") << QVariantMap{{"task", 42}} << QList<Step>{};
        QTest::newRow("share and team in order")
            << QVariantMap{{"team", true}, {"share", "r1"}} << QList<Step>{{Kind::Share, "r1"}, {Kind::Team, ""}};
        QTest::newRow("team of any type") << QVariantMap{{"team", QVariantList{}}} << QList<Step>{{Kind::Team, ""}};
        QTest::newRow("guide") << QVariantMap{{"guide", "g"}} << QList<Step>{{Kind::Guide, "g"}};
        QTest::newRow("guide draft") << QVariantMap{{"guideDraft", "t"}} << QList<Step>{{Kind::GuideDraft, "t"}};
        QTest::newRow("member rule") << QVariantMap{{"memberRule", "r/1"}} << QList<Step>{{Kind::MemberRule, "r/1"}};
        // QVariantMap iterates in key order, here briefing, guide, guideDraft, share, task, team.
        // The expected list differs, so the order has to come from the routing and can't follow
        // the map.
        QTest::newRow("all six") << QVariantMap{{"guideDraft", "t"}, {"guide", "g"}, {"team", ""}, {"share", "s"},
                                                {"task", uuid}, {"briefing", "b"}}
                                 << QList<Step>{{Kind::Briefing, "b"}, {Kind::Task, uuid}, {Kind::Share, "s"},
                                                {Kind::Team, ""}, {Kind::Guide, "g"}, {Kind::GuideDraft, "t"}};
        QTest::newRow("nothing known") << QVariantMap{{"other", "x"}} << QList<Step>{};
        QTest::newRow("briefing not text") << QVariantMap{{"briefing", QVariantMap{}}} << QList<Step>{};
    }
    void notificationKeysRoute() {
        QFETCH(QVariantMap, info);
        QFETCH(QList<Step>, steps);
        QCOMPARE(NotificationRouting::steps(info), steps);
    }
};

} // namespace tst_notificationrouting

using tst_notificationrouting::TestNotificationRouting;
DODUVADIV_TEST_GUILESS_MAIN(TestNotificationRouting)
#include "tst_notificationrouting.moc"
