/*
 * Checks the answer mode switch against the settings behind it, in both directions, and the colour
 * of its caption when the palette changes.
 */
#include "support/TestMain.h"
#include "panel/AnswerModeToggle.h"

#include "support/AppModelRig.h"
#include "support/UiShots.h"
#include "widgets/NamedColors.h"

#include <QCheckBox>
#include <QLabel>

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
        // The start value is read, not assumed, so the checks hold whichever way the setting
        // stands.
        const bool was = model->settings()->answerMode();
        toggle.toggle()->click();
        QCOMPARE(model->settings()->answerMode(), !was);
        QVERIFY(rig.log(*model).contains(was ? QStringLiteral("answer mode off") : QStringLiteral("answer mode on")));
        // The other direction: the setting changes without a click and the box has to follow. This
        // also puts the first value back.
        model->settings()->setAnswerMode(was);
        QCOMPARE(toggle.toggle()->isChecked(), was);
    }

    // The caption is drawn in the secondary text colour of the appearance
    // shown, and back again.
    void captionFollowsTheAppearance() {
        test::AppModelRig rig;
        auto model = rig.build();
        AnswerModeToggle toggle(model.get());
        const QPalette light = toggle.palette();
        const QPalette dark = test::darkPalette();
        // If both palettes gave the same colour, the loop below would pass even for a caption that
        // never changed.
        QVERIFY(NamedColors::color(NamedColor::SecondaryLabel, light) != NamedColors::color(NamedColor::SecondaryLabel, dark));
        // Dark comes first because the widget starts with the other palette; going back shows that
        // the colour is worked out at each change.
        for (const QPalette &shown : {dark, light}) {
            toggle.setPalette(shown);
            QCOMPARE(toggle.caption()->palette().color(QPalette::WindowText),
                     NamedColors::color(NamedColor::SecondaryLabel, shown));
        }
    }
};

DODUVADIV_TEST_MAIN(TestAnswerModeToggle)
#include "tst_answermodetoggle_ui.moc"
