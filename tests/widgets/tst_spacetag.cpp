// A space's colour: the tint its stored name picks, and the colour each tint
// draws in light and dark appearances.
#include "support/TestMain.h"

#include "widgets/SpaceTag.h"

#include <QPalette>
#include <QSet>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_spacetag {

class TestSpaceTag : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tint_data() {
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("named");
        // Each listed name must pick its own tint. The blue row alone cannot tell a match from the
        // fallback, which is blue as well.
        const QList<QPair<QString, NamedColor>> listed{
            {"blue", NamedColor::Blue},     {"purple", NamedColor::Purple}, {"pink", NamedColor::Pink},
            {"orange", NamedColor::Orange}, {"green", NamedColor::Green},   {"teal", NamedColor::Teal},
            {"indigo", NamedColor::Indigo}, {"red", NamedColor::Red},       {"yellow", NamedColor::Yellow},
            {"gray", NamedColor::Gray}};
        for (const auto &[name, color] : listed)
            QTest::newRow(qPrintable(name)) << name << int(color);
        // The match is exact: a capital, a leading space or the spelling "grey" for the listed
        // "gray" is enough to land on blue.
        QTest::newRow("capitals") << "Teal" << int(NamedColor::Blue);
        QTest::newRow("empty") << "" << int(NamedColor::Blue);
        QTest::newRow("unknown") << "grey" << int(NamedColor::Blue);
        QTest::newRow("padded") << " red" << int(NamedColor::Blue);
    }
    void tint() {
        QFETCH(QString, color);
        QFETCH(int, named);
        QCOMPARE(int(SpaceTag::tint(color)), named);
    }

    // Both palettes start from the same default and differ in Window alone, so a tint that changes
    // between them must follow that colour.
    void everyPaletteColourDrawsApartInBothAppearances() {
        QPalette light;
        light.setColor(QPalette::Window, Qt::white);
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        for (const QPalette &palette : {light, dark}) {
            // A set drops repeats: if two names drew the same colour, it would end one short of
            // the list.
            QSet<QRgb> seen;
            for (const QString &name : Space::colors())
                seen.insert(SpaceTag::tintColor(name, palette).rgba());
            QCOMPARE(seen.size(), Space::colors().size());
        }
        // Distinct colours within each palette do not prove that the palette matters, so one tint
        // is compared across the two.
        QVERIFY(SpaceTag::tintColor("yellow", light) != SpaceTag::tintColor("yellow", dark));
    }
};

} // namespace tst_spacetag

using tst_spacetag::TestSpaceTag;
DODUVADIV_TEST_MAIN(TestSpaceTag)
#include "tst_spacetag.moc"
