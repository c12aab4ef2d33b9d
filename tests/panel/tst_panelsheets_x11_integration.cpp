// A text action asked for in the in-call panel, on a real X display with a
// window manager: its sheet opens on the panel while the main window stays
// in the background, and closing it gives the keyboard back to the panel's
// composer.
#include "support/TestMain.h"
#include "panel/HintPanelController.h"
#include "panel/HintPanelView.h"
#include "panel/LiveChat.h"
#include "richtext/ComposerField.h"
#include "richtext/FixWordSheet.h"
#include "richtext/TextActionSheets.h"
#include "window/MainView.h"

#include "model/navigation/MainNavigation.h"
#include "support/AppModelRig.h"
#include "support/DesktopTestMain.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QWindow>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Rig = test::AppModelRig;

namespace tst_panelsheets_x11 {

test::XvfbDisplay *g_display = nullptr;

QString activeWindow() {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool holdsFocus(QWidget *widget) {
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

class TestPanelSheetsX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { DODUVADIV_REQUIRE_DESKTOP(g_display); }

    void aFixAskedInThePanelOpensOnThePanel() {
        Rig rig;
        auto controller = std::make_shared<HintPanelController>();
        rig.panel = controller;
        auto model = rig.build();
        controller->setModel(model.get());

        MainNavigation nav;
        MainView main(model.get(), &nav, ScreenTable::desktop());
        main.resize(900, 600);
        main.show();
        QTRY_VERIFY_WITH_TIMEOUT(main.windowHandle() && main.windowHandle()->isExposed(), 20000);
        const QString mainID = QString::number(main.winId());
        // Asked again until granted: a window manager still starting drops the first request.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (activeWindow() == mainID)
                             return true;
                         main.activateWindow();
                         return false;
                     },
                     30000),
                 "the main window never became active");

        Rig::beginReplay(*model); // the model shows its panel
        const Hint hint = Rig::hint(QStringLiteral("Flink"));
        Rig::add(*model, hint);
        QWidget *panel = controller->panelWindow();
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(panel->windowHandle() && panel->windowHandle()->isExposed(), 20000);
        const QString panelID = QString::number(panel->winId());

        // The user types in the panel's composer: a click there gives the panel the keyboard.
        ComposerField *composer = controller->panelView()->liveChat()->composer();
        QTRY_VERIFY_WITH_TIMEOUT(composer->isVisible(), 20000);
        bool typing = false;
        for (int attempt = 0; attempt < 10 && !typing; ++attempt) {
            test::clickOn(composer);
            typing = QTest::qWaitFor([&] { return holdsFocus(composer) && activeWindow() == panelID; }, 3000);
        }
        QVERIFY2(typing, "the panel's composer never took the keyboard");

        // Nothing activates the main window while the sheet opens and is up.
        bool mainActivated = false;
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [&](QWindow *window) {
            if (window && window == main.windowHandle())
                mainActivated = true;
        });

        // "Fix…" from the card's menu: the request comes from the panel.
        QMenu menu;
        controller->panelView()->fillHintMenu(&menu, hint);
        menu.actions().first()->trigger();
        QCOMPARE(TextActions::shared().fix()->origin, TextActions::Origin::Panel);

        auto *panelSheets = panel->findChild<TextActionSheets *>();
        auto *mainSheets = main.findChild<TextActionSheets *>();
        QVERIFY(panelSheets && mainSheets);
        QPointer<FixWordSheet> sheet = panelSheets->fixSheet();
        QVERIFY(sheet);
        QVERIFY(!mainSheets->fixSheet());
        QCOMPARE(sheet->parentWidget(), panel);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->windowHandle() && sheet->windowHandle()->isExposed(), 20000);
        QCOMPARE(sheet->windowHandle()->transientParent(), panel->windowHandle());
        const QString sheetID = QString::number(sheet->winId());
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), sheetID, 20000);
        QVERIFY(!mainActivated);

        // Cancel, clicked as a user clicks it.
        for (int attempt = 0; attempt < 10 && sheet; ++attempt) {
            test::clickOn(sheet->cancelButton());
            if (QTest::qWaitFor([&] { return !sheet; }, 3000))
                break;
        }
        QVERIFY(!sheet);
        QVERIFY(!TextActions::shared().fix());
        QTRY_VERIFY_WITH_TIMEOUT(holdsFocus(composer), 20000);
        // (The window manager may pass the keyboard through the main window as the sheet goes.)
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), panelID, 20000);
        QVERIFY(!main.isActiveWindow());

        // Typing goes on in the composer.
        test::xdotool({QStringLiteral("type"), QStringLiteral("ok")});
        QTRY_COMPARE_WITH_TIMEOUT(controller->panelView()->liveChat()->input(), QStringLiteral("ok"), 20000);
        controller.reset();
    }
};

int run(int argc, char **argv) { return test::runOnDesktop<TestPanelSheetsX11>(argc, argv, 1600, 1000, g_display); }

DODUVADIV_TEST_FUNCTION(run)

} // namespace tst_panelsheets_x11

#include "tst_panelsheets_x11_integration.moc"
