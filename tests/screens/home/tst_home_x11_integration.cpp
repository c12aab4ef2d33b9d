// Home on a real X display (Xvfb with openbox) and a real pointer: hovering
// a deadline row's padding shows its hide button, a click hides the
// deadline, leaving makes the button transparent again; a click on the ask
// box's padding gives the question field the keyboard.
#include "support/TestMain.h"
#include "HomeRig.h"

#include "screens/home/DeadlineRow.h"
#include "screens/home/HomeAskBox.h"
#include "screens/home/HomeSections.h"
#include "widgets/LazyRows.h"

#include "richtext/ComposerField.h"
#include "support/DesktopTestMain.h"
#include "widgets/HoverButton.h"

#include <QStandardPaths>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_home_x11 {

test::XvfbDisplay *g_display = nullptr;

using test::clickAt;
using test::moveTo;

class TestHomeX11 : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init() {
        DODUVADIV_REQUIRE_DESKTOP(g_display);
    }

    void hoverHideAndFocus() {
        test::HomeRig rig;
        rig.seeded();
        auto view = rig.view({1180, 900});
        view->move(0, 0);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_COMPARE(view->deadlinesSection()->rows()->rowCount(), 3);
        auto *row = static_cast<DeadlineRow *>(view->deadlinesSection()->rows()->widgetForRow(0));
        const QString what = row->whatText();
        HoverButton *hide = row->hideButton();
        QCOMPARE(hide->opacity(), 0.0);

        // The row's top padding, away from every child.
        moveTo(row, QPoint(row->width() / 2, 2));
        QTRY_COMPARE_WITH_TIMEOUT(hide->opacity(), 1.0, 30000);
        test::saveShot(view.get(), "home-x11-hover");
        clickAt(hide, hide->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->settings()->hiddenDeadlines().isEmpty(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(view->deadlinesSection()->rows()->rowCount(), 2, 30000);
        QVERIFY(static_cast<DeadlineRow *>(view->deadlinesSection()->rows()->widgetForRow(0))->whatText() != what);

        // Leaving the rows: the next row's button is transparent.
        auto *next = static_cast<DeadlineRow *>(view->deadlinesSection()->rows()->widgetForRow(0));
        moveTo(view.get(), QPoint(view->width() - 5, view->height() - 5));
        QTRY_COMPARE_WITH_TIMEOUT(next->hideButton()->opacity(), 0.0, 30000);

        // The ask box's padding focuses the field.
        HomeAskBox *box = view->askBox();
        clickAt(box, QPoint(4, 4));
        QTRY_VERIFY_WITH_TIMEOUT(box->composer()->hasFocus(), 30000);
        QTRY_VERIFY(box->editing());
        test::saveShot(view.get(), "home-x11-focus");
    }
};

} // namespace tst_home_x11

using tst_home_x11::TestHomeX11;

namespace {
int runHomeX11(int argc, char **argv) {
    return test::runOnDesktop<TestHomeX11>(argc, argv, 1400, 1000, tst_home_x11::g_display);
}
} // namespace

DODUVADIV_TEST_FUNCTION(runHomeX11)

#include "tst_home_x11_integration.moc"
