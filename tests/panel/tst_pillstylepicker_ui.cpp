/*
 * Drives the pill style picker as a user would: shows it, clicks cards and reads back the mark,
 * the stored setting and the change callback. A second, data-driven test lays it out narrow and
 * wide and compares each preview's width with its scaled glyph. Each test creates its TestEnv
 * before the picker, so the environment outlives the widget.
 */
#include "support/TestMain.h"
#include "panel/PillStylePicker.h"

#include "base/Settings.h"
#include "model/settings/AppSettings.h"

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
        // The callback refers to the local counter, which is declared first and so outlives the
        // picker.
        PillStylePicker picker([&] { ++changes; });
        picker.resize(520, 360);
        QCOMPARE(picker.marked(), PillStyle::Tide); // nothing stored
        QCOMPARE(picker.card(PillStyle::Tide)->accessibleDescription(), QStringLiteral("selected"));
        QVERIFY(!picker.animating()); // not shown: no frames
        picker.show();
        QVERIFY(picker.animating());
        QVERIFY(picker.columns() >= 3);

        QTest::mouseClick(picker.card(PillStyle::Ticker), Qt::LeftButton, {}, QPoint(5, 140)); // an empty part counts
        // Read straight after the click with no event loop in between: storing and notifying must
        // both happen within the click itself.
        QCOMPARE(Settings::value(AppSettings::pillStyleKey).toString(), QStringLiteral("ticker"));
        QCOMPARE(changes, 1);
        QCOMPARE(picker.card(PillStyle::Ticker)->accessibleDescription(), QStringLiteral("selected"));
        // Only one card carries the mark; the one that lost it has an empty description.
        QCOMPARE(picker.card(PillStyle::Tide)->accessibleDescription(), QString());
        // The marked card again still stores and notifies.
        QTest::mouseClick(picker.card(PillStyle::Ticker), Qt::LeftButton);
        QCOMPARE(changes, 2);
        QCOMPARE(PillStylePicker::previewScale(PillStyle::Ticker), 0.6);
        QCOMPARE(PillStylePicker::previewScale(PillStyle::Halo), 0.9);
        // Lets the event loop run for a few frames before the picture is taken.
        QTest::qWait(60);
        test::saveShot(&picker, QStringLiteral("pill-style-picker"));
        picker.hide();
        QVERIFY(!picker.animating());
    }

    // Every preview area is as wide as its scaled glyph, whatever the columns.
    void previewsShowTheirWholeGlyph_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("one column") << 150;
        QTest::newRow("four columns") << 630;
    }
    void previewsShowTheirWholeGlyph() {
        QFETCH(int, width);
        test::TestEnv env;
        // An empty callback will do, as no card is clicked here.
        PillStylePicker picker({});
        picker.resize(width, 400);
        picker.show();
        // The widths below mean something only once the window is up and its layout has run.
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        for (PillStyle style : PillStyles::all()) {
            // Found by object name, so renaming the preview widget breaks this lookup.
            const QWidget *preview = picker.card(style)->findChild<QWidget *>(QStringLiteral("preview"));
            QVERIFY(preview);
            // The glyph's width after scaling, for example 0.6 of its own width for the ticker.
            const double glyph = PillStyles::size(style).width() * PillStylePicker::previewScale(style);
            QVERIFY2(preview->width() >= glyph, qPrintable(PillStyles::name(style)));
        }
        test::saveShot(&picker, QStringLiteral("pill-style-picker-%1").arg(width));
    }
};

DODUVADIV_TEST_MAIN(TestPillStylePicker)
#include "tst_pillstylepicker_ui.moc"
