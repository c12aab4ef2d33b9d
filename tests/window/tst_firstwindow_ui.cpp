// The main window as a first launch shows it (Home, an empty folder), drawn
// for the first time in the process, with every thread of Qt's global pool
// held: the first frame fills nothing on the pool (Qt 6.4's raster engine
// would hand its tall fills there and wait, which under load is most of the
// first frame's paint). Its own process: nothing drawn before it was cached.
#include "support/TestMain.h"
#include "ControllerRig.h"
#include "support/HeldPool.h"
#include "support/TestEnv.h"

#include "window/MainWindow.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_firstwindow {

class TestFirstWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFirstFrameWaitsOnNoPoolThread() {
        test::TestEnv env;
        test::ControllerRig rig;
        const auto &controller = rig.controller;
        test::PaintSeen seen;
        qApp->installEventFilter(&seen);
        {
            // A paint that waited for the pool returns only once the held threads gave up.
            test::HeldPool pool(20000);
            QVERIFY(pool.ready());
            controller->show(std::nullopt);
            QTRY_VERIFY(seen.painted);
            QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
            QVERIFY(!pool.gaveUp());
        }
        qApp->removeEventFilter(&seen);
        // What it drew: Home, with a page taller than the window (its scroll bar drawn too).
        const auto scrolls = controller->window()->findChildren<QScrollArea *>();
        QVERIFY(std::any_of(scrolls.begin(), scrolls.end(), [](const QScrollArea *s) {
            return s->isVisible() && s->verticalScrollBar()->isVisible() && s->verticalScrollBar()->maximum() > 0;
        }));
    }
};

DODUVADIV_TEST_MAIN(TestFirstWindow)
} // namespace tst_firstwindow

#include "tst_firstwindow_ui.moc"
