// The comment composer on a real X display (Xvfb with openbox): Ctrl+Return
// typed into the field sends the comment once and empties the field.
#include "screens/sharing/SharingRig.h"
#include "widgets/LazyRows.h"
#include "screens/sharing/CommentsSection.h"
#include "screens/sharing/SharedRecapView.h"
#include "support/DesktopTestMain.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_sharing_x11 {

using test::clickOn;
using test::hasXFocus;
using test::xdotool;

test::XvfbDisplay *g_display = nullptr;
constexpr int wait = 30000;

class TestSharingX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        DODUVADIV_REQUIRE_DESKTOP(g_display);
    }

    void ctrlReturnSendsOnce() {
        test::RecapRig rig;
        SharedRecapView v(*rig.model, "sh1");
        v.resize(900, 900);
        v.move(100, 50);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v, wait));
        QTRY_VERIFY_WITH_TIMEOUT(v.state()->thread().has_value(), wait);
        CommentsSection *c = v.comments();
        const int before = c->rows()->rowCount();
        clickOn(c->field());
        QTRY_VERIFY_WITH_TIMEOUT(c->field()->hasFocus(), wait);
        // Qt focuses the field on its own focus event, which can come before
        // the window manager has given the window the X focus the keys go to.
        QTRY_VERIFY_WITH_TIMEOUT(hasXFocus(&v), wait);
        xdotool({"type", "--delay", "20", "ship it"});
        QTRY_COMPARE_WITH_TIMEOUT(c->draft(), QString("ship it"), wait);
        xdotool({"key", "ctrl+Return"});
        QTRY_COMPARE_WITH_TIMEOUT(c->rows()->rowCount(), before + 1, wait);
        QCOMPARE(c->draft(), QString()); // no line break was typed either
        // Pressed again on the empty field: nothing more goes out. The key
        // typed after it arrives after it, so once it shows the press was handled.
        xdotool({"key", "ctrl+Return"});
        xdotool({"type", "x"});
        QTRY_COMPARE_WITH_TIMEOUT(c->draft(), QString("x"), wait);
        QCOMPARE(rig.requestsTo("shares/sh1/comments"), 1);
        QCOMPARE(rig.lastTo("shares/sh1/comments").json().value("body").toString(), QString("ship it"));
    }
};

} // namespace tst_sharing_x11

using tst_sharing_x11::TestSharingX11;

namespace {
int runSharingX11(int argc, char **argv) {
    return test::runOnDesktop<TestSharingX11>(argc, argv, 1200, 1000, tst_sharing_x11::g_display);
}
} // namespace

DODUVADIV_TEST_FUNCTION(runSharingX11)

#include "tst_sharing_x11_integration.moc"
