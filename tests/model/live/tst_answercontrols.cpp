/*
 * Checks that dismissing a suggested answer takes it off the panel, both while a meeting runs and
 * after it has stopped. Each test begins a replay on a fresh model, adds its answers and dismisses
 * one by id. The signals then tell which meeting changed: currentChanged for the running one,
 * lastEndedChanged for the ended one.
 */
#include "support/TestMain.h"
#include "support/AppModelRig.h"

#include <QSignalSpy>

using namespace doduvadiv;
using Rig = test::AppModelRig;

class TestAnswerControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dismissRemovesFromTheLiveMeetingOnly() {
        Rig rig;
        auto model = rig.build();
        Rig::beginReplay(*model);
        const SuggestedAnswer keep = Rig::answer(QStringLiteral("When do we ship?"));
        const SuggestedAnswer drop = Rig::answer(QStringLiteral("Who owns it?"));
        Rig::add(*model, keep);
        Rig::add(*model, drop);
        QCOMPARE(model->live()->panelAnswers().size(), size_t(2));

        // Created after the answers are added, so it counts only what the dismissals cause.
        QSignalSpy changed(model->live(), &LiveMeeting::currentChanged);
        model->answerControls()->dismissAnswer(QStringLiteral("5B1C2D9E-0000-4000-8000-000000000000"));
        QCOMPARE(changed.count(), 0); // an unknown id changes nothing
        model->answerControls()->dismissAnswer(drop.id);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model->live()->panelAnswers().size(), size_t(1));
        QCOMPARE(model->live()->panelAnswers().front().id, keep.id);
    }

    void dismissAfterTheCallReachesTheEndedMeetingInMemory() {
        Rig rig;
        auto model = rig.build();
        Rig::beginReplay(*model);
        const SuggestedAnswer a = Rig::answer(QStringLiteral("When do we ship?"));
        Rig::add(*model, a);
        Rig::add(*model, Rig::hint(QStringLiteral("Kafka"))); // something was heard: the record is kept
        // The replay must stop before the dismissal, so that the panel shows the ended meeting's
        // answers.
        model->live()->stop(QStringLiteral("Stopped manually"), false, false);
        QVERIFY(!model->live()->isActive());
        QVERIFY(model->live()->lastEnded());
        QCOMPARE(model->live()->panelAnswers().size(), size_t(1));

        QSignalSpy ended(model->live(), &LiveMeeting::lastEndedChanged);
        model->answerControls()->dismissAnswer(a.id);
        QCOMPARE(ended.count(), 1);
        QVERIFY(model->live()->panelAnswers().empty());
        // The record itself has lost the answer, not just the panel's view of it.
        QVERIFY(model->live()->lastEnded()->answers->empty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAnswerControls)
#include "tst_answercontrols.moc"
