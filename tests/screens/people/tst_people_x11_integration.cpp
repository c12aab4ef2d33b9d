// The person chip's card on a real X display (Xvfb with openbox): a click on
// the chip opens it under the chip; a click elsewhere closes it.
#include "screens/people/PeopleRig.h"
#include "widgets/PersonChip.h"
#include "support/DesktopTestMain.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_people_x11 {

using test::clickOn;


// Handed to the desktop runner at the bottom and read by init() before each test function. It
// starts null, so init() has to check that there is a desktop before a test uses one.
test::XvfbDisplay *g_display = nullptr;
// Milliseconds, as an upper limit: the waits below return as soon as their condition holds, so a
// large value costs time only when something fails.
constexpr int wait = 30000;

class TestPeopleX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        DODUVADIV_REQUIRE_DESKTOP(g_display);
    }

    void cardClosesOnAClickOutside() {
        test::PeopleRig rig;
        AppModel &m = rig.seeded();
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *chip = new PersonChip(m, QStringLiteral("Dana Scully (dana@acme.test)"), &window);
        column->addWidget(chip, 0, Qt::AlignLeft | Qt::AlignTop);
        column->addStretch(1);
        window.resize(700, 500);
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, wait));
        QVERIFY(chip->person());
        clickOn(chip);
        QTRY_VERIFY_WITH_TIMEOUT(chip->showing() && chip->card()->isVisible(), wait);
        // isVisible() is already true once Qt has asked for the window to be shown. The position
        // and the picture need the window system to have put it up, hence the wait for exposure.
        // windowHandle() is null until a native window exists, so it is tested first.
        QTRY_VERIFY_WITH_TIMEOUT(chip->card()->windowHandle() && chip->card()->windowHandle()->isExposed(), wait);
        // Under the chip.
        QVERIFY(chip->card()->geometry().top() >= chip->mapToGlobal(QPoint(0, chip->height())).y());
        test::saveShot(chip->card(), "person-card-x11");
        // Inside the 700 by 500 window but far from the chip, which sits at the top left with only
        // stretch below it.
        test::clickAt(&window, QPoint(600, 420));
        QTRY_VERIFY_WITH_TIMEOUT(!chip->showing(), wait);
    }
};

} // namespace tst_people_x11

using tst_people_x11::TestPeopleX11;

namespace {
int runPeopleX11(int argc, char **argv) {
    return test::runOnDesktop<TestPeopleX11>(argc, argv, 1200, 800, tst_people_x11::g_display);
}
} // namespace

DODUVADIV_TEST_FUNCTION(runPeopleX11)

#include "tst_people_x11_integration.moc"
