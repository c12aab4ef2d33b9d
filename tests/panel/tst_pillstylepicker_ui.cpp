#include "support/TestMain.h"
#include "panel/PillStylePicker.h"

#include "base/Settings.h"
#include "model/AppSettings.h"

#include "support/TestEnv.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

class TestPillStylePicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choosingStoresAndNotifies() {
        test::TestEnv env;
        int changes = 0;
        PillStylePicker picker([&] { ++changes; });
        picker.resize(520, 360);
        QCOMPARE(picker.marked(), PillStyle::Tide); // nothing stored
        QCOMPARE(picker.card(PillStyle::Tide)->accessibleDescription(), QStringLiteral("selected"));
        QVERIFY(!picker.animating()); // not shown: no frames
        picker.show();
        QVERIFY(picker.animating());
        QVERIFY(picker.columns() >= 3);

        QTest::mouseClick(picker.card(PillStyle::Ticker), Qt::LeftButton, {}, QPoint(5, 140)); // an empty part counts
        QCOMPARE(Settings::value(AppSettings::pillStyleKey).toString(), QStringLiteral("ticker"));
        QCOMPARE(changes, 1);
        QCOMPARE(picker.card(PillStyle::Ticker)->accessibleDescription(), QStringLiteral("selected"));
        QCOMPARE(picker.card(PillStyle::Tide)->accessibleDescription(), QString());
        // The marked card again still stores and notifies.
        QTest::mouseClick(picker.card(PillStyle::Ticker), Qt::LeftButton);
        QCOMPARE(changes, 2);
        QCOMPARE(PillStylePicker::previewScale(PillStyle::Ticker), 0.6);
        QCOMPARE(PillStylePicker::previewScale(PillStyle::Halo), 0.9);
        QTest::qWait(60);
        test::saveShot(&picker, QStringLiteral("pill-style-picker"));
        picker.hide();
        QVERIFY(!picker.animating());
    }
};

DODUVADIV_TEST_MAIN(TestPillStylePicker)
#include "tst_pillstylepicker_ui.moc"
