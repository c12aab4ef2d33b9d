// Every section of the main window, with the demo's made-up week in it, at the
// smallest window size and at a large one: no child over another, none out of
// its parent, no text cut short.
#include "support/TestMain.h"
#include "support/LayoutCheck.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"
#include "window/MainView.h"
#include "window/MainWindow.h"
#include "widgets/LazyRows.h"
#include "widgets/ScreenTable.h"

#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Section = MainNavigation::Section;

namespace tst_everyscreen {

class TestEveryScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fitsFromTheSmallestWindowUp_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<QSize>("size");
        for (Section s : MainNavigation::allSections()) {
            const QString name = MainNavigation::rawValue(s).toLower().replace(u' ', u'-').replace(u'&', QString());
            QTest::newRow(qPrintable(name + QStringLiteral(" smallest"))) << int(s) << MainWindow::smallestSize;
            QTest::newRow(qPrintable(name + QStringLiteral(" large"))) << int(s) << QSize(1920, 1080);
        }
    }
    void fitsFromTheSmallestWindowUp() {
        QFETCH(int, section);
        QFETCH(QSize, size);
        test::TestEnv env;
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppModel model(AppPaths::dataFolder(std::nullopt), test::recordedServices(recorder));
        test::started(model);
        model.seedDemo();
        MainNavigation nav;
        const ScreenTable screens = ScreenTable::desktop();
        MainView view(&model, &nav, screens);
        view.resize(size);
        view.show();
        nav.setSection(Section(section));
        QTRY_VERIFY(view.detail());
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        // The screens lay out and bind their rows a turn or two after they are
        // shown: read once the layout has settled (no layout or row binding
        // left to do, and the same answer three turns running).
        QStringList faults;
        auto read = [&] {
            QStringList now = test::layoutFaults(view.detail());
            if (view.size() != size)
                now << QStringLiteral("the window had to grow to %1x%2").arg(view.width()).arg(view.height());
            return now;
        };
        auto pending = [&] {
            for (LazyRows *rows : view.findChildren<LazyRows *>())
                if (rows->layoutPending())
                    return true;
            return false;
        };
        for (int same = 0; same < 3;) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            const QStringList now = read();
            same = !pending() && now == faults ? same + 1 : 0;
            faults = now;
        }
        test::saveShot(&view, QStringLiteral("every-screen-") + tag);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

DODUVADIV_TEST_MAIN(TestEveryScreen)
} // namespace tst_everyscreen

#include "tst_everyscreen_ui.moc"
