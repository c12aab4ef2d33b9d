// The main window as a first launch shows it (Home, an empty folder), drawn
// for the first time in the process, with every thread of Qt's global pool
// held: the first frame fills nothing on the pool (Qt 6.4's raster engine
// would hand its tall fills there and wait, which under load is most of the
// first frame's paint). Its own process: nothing drawn before it was cached.
#include "support/TestMain.h"
#include "support/HeldPool.h"
#include "support/ModelDoubles.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"

#include "base/AppPaths.h"
#include "window/MainWindow.h"
#include "window/MainWindowController.h"
#include "widgets/ScreenTable.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_firstwindow {

struct PaintSeen : QObject {
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

class TestFirstWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFirstFrameWaitsOnNoPoolThread() {
        test::TestEnv env;
        auto controller = std::make_shared<MainWindowController>(ScreenTable::desktop());
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppServices services = test::recordedServices(recorder);
        services.mainWindow = controller;
        AppModel model(AppPaths::dataFolder(std::nullopt), std::move(services));
        test::started(model);
        controller->setModel(&model);
        PaintSeen seen;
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
