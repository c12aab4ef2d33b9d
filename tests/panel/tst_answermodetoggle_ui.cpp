#include "support/TestMain.h"
#include "panel/AnswerModeToggle.h"

#include "support/AppModelRig.h"

#include <QCheckBox>

using namespace doduvadiv;
using namespace doduvadiv::app;

class TestAnswerModeToggle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void boundBothWays() {
        test::AppModelRig rig;
        auto model = rig.build();
        AnswerModeToggle toggle(model.get());
        QCOMPARE(toggle.toggle()->isChecked(), model->settings()->answerMode());
        const bool was = model->settings()->answerMode();
        toggle.toggle()->click();
        QCOMPARE(model->settings()->answerMode(), !was);
        QVERIFY(rig.log(*model).contains(was ? QStringLiteral("answer mode off") : QStringLiteral("answer mode on")));
        model->settings()->setAnswerMode(was);
        QCOMPARE(toggle.toggle()->isChecked(), was);
    }
};

DODUVADIV_TEST_MAIN(TestAnswerModeToggle)
#include "tst_answermodetoggle_ui.moc"
