/*
 * Follows the main window through its controller: made on the first show, hidden by closing, its
 * frame saved and restored, and finally handed to another controller. Each case makes a TestEnv
 * and then one or more ControllerRigs, which pair a model with a controller. Where something must
 * survive a restart, one rig ends inside a block and a second starts under the same environment,
 * so only the settings connect the two. Cases on focus and painting first wait for the window to
 * be exposed or active, because neither can be observed before that.
 */
#include "support/TestMain.h"
#include "ControllerRig.h"
#include "support/ModelDoubles.h"
#include "window/MainView.h"
#include "window/MainWindow.h"
#include "window/MainWindowController.h"

#include "base/Settings.h"
#include "model/settings/AppSettings.h"
#include "model/ask/AskChat.h"
#include "model/workspace/WorkspaceItems.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Section = MainNavigation::Section;

namespace tst_mainwindowcontroller {
// Serves as a meeting, as the subject of a question and as a deleted space. Nothing with this
// identifier is ever created, which is just what the deleted space needs.
const QString uuid = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");

using test::ControllerRig;
using test::PaintSeen;

class TestMainWindowController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstShowMakesOneCentredWindow() {
        test::TestEnv env;
        ControllerRig rig;
        // Building the controller makes no window; the pointer stays null until the first show.
        QVERIFY(!rig.controller->window());
        rig.controller->show(std::nullopt);
        MainWindow *window = rig.controller->window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Doduvadiv"));
        QCOMPARE(window->size(), QSize(1040, 700));
        QCOMPARE(window->minimumSize(), QSize(760, 480));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Allows 4 pixels for rounding and window borders. On a screen area from 0 to 1919 the
        // centre is 959, so a window centre from 955 to 963 passes. The message prints both
        // values.
        QVERIFY2(qAbs(window->frameGeometry().center().x() - screen.center().x()) <= 4,
                 qPrintable(QStringLiteral("%1 in %2").arg(window->frameGeometry().center().x()).arg(screen.center().x())));
        // A second show must reuse the window, so the pointers are compared, not just the look.
        rig.controller->show(std::nullopt);
        QCOMPARE(rig.controller->window(), window);
        test::saveShot(window, QStringLiteral("mainwindow"));
    }

    void showWithAMeetingOpensItWithoutBackStack() {
        test::TestEnv env;
        ControllerRig rig;
        rig.controller->show(std::nullopt);
        // Starts from another section so that show() has to change the section as well as the
        // path.
        rig.controller->navigation().setSection(Section::Tasks);
        rig.controller->show(uuid);
        QCOMPARE(rig.controller->navigation().section(), Section::Meetings);
        // The path holds the meeting alone, with nothing beneath it to go back to.
        QCOMPARE(rig.controller->navigation().path(), QStringList{uuid});
        // Without one, section and path stay.
        rig.controller->show(std::nullopt);
        QCOMPARE(rig.controller->navigation().path(), QStringList{uuid});
    }

    void closingHidesAndShowBringsTheSameWindowBack() {
        test::TestEnv env;
        ControllerRig rig;
        rig.controller->show(std::nullopt);
        MainWindow *window = rig.controller->window();
        // The section lives in the navigation and the sidebar's state in the view. Changing one of
        // each shows that closing loses neither.
        rig.controller->navigation().setSection(Section::People);
        rig.controller->window()->view()->setSidebarVisible(false);
        window->close();
        QVERIFY(!window->isVisible());
        rig.controller->show(std::nullopt);
        QCOMPARE(rig.controller->window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(rig.controller->navigation().section(), Section::People);
        QVERIFY(!window->view()->sidebarVisible());
    }

    void frameIsSavedAndRestored() {
        test::TestEnv env;
        {
            // The block ends the first rig, so the second can know the frame only from the
            // settings.
            ControllerRig rig;
            rig.controller->show(std::nullopt);
            rig.controller->window()->setGeometry(40, 50, 900, 600);
            rig.controller->window()->hide();
        }
        QVERIFY(Settings::contains(AppSettings::windowFrameKey(MainWindow::frameName)));
        ControllerRig again;
        again.controller->show(std::nullopt);
        // Size and position are compared without the window's borders, matching what setGeometry()
        // was given.
        QCOMPARE(again.controller->window()->size(), QSize(900, 600));
        QCOMPARE(again.controller->window()->geometry().topLeft(), QPoint(40, 50));
    }

    // Each save flushes the settings file: a shown window's move is saved
    // once it has settled, not as it happens; one still waiting is saved
    // when the window goes.
    void aShownWindowsMoveIsSavedOnceItSettles() {
        test::TestEnv env;
        const QString key = AppSettings::windowFrameKey(MainWindow::frameName);
        // The settings hold the base64 text of Qt's saved geometry, which cannot be compared with
        // a rectangle directly. A probe window that is never shown restores it and reports the
        // result.
        auto saved = [&] {
            MainWindow probe;
            probe.restoreGeometry(QByteArray::fromBase64(Settings::string(key).toLatin1()));
            return probe.geometry();
        };
        {
            ControllerRig rig;
            rig.controller->show(std::nullopt);
            MainWindow *window = rig.controller->window();
            // Whatever the show itself left under the key is the baseline; only a change from it
            // counts as a save.
            const QString before = Settings::string(key);
            window->setGeometry(40, 50, 900, 600);
            window->setGeometry(44, 54, 910, 610);
            // The event loop has not run since the two moves, so nothing can have settled yet. The
            // wait after this expects the second rectangle, the last of the two.
            QCOMPARE(Settings::string(key), before);
            QTRY_COMPARE(saved(), QRect(44, 54, 910, 610));
            // This move is still waiting when the block ends. The check behind the block does not
            // retry, so the save must be complete once the rig is gone.
            window->setGeometry(60, 70, 880, 580);
        }
        QCOMPARE(saved(), QRect(60, 70, 880, 580));
    }

    void frameOffEveryScreenIsCentredAgain() {
        test::TestEnv env;
        {
            // A real run writes the frame first, so the probe below starts from a value in the
            // format the controller itself stores.
            ControllerRig rig;
            rig.controller->show(std::nullopt);
            rig.controller->window()->setGeometry(40, 50, 900, 600);
            rig.controller->window()->hide();
        }
        // The same frame moved far away, as on a screen that is gone.
        MainWindow probe;
        probe.restoreGeometry(QByteArray::fromBase64(Settings::string(AppSettings::windowFrameKey(MainWindow::frameName)).toLatin1()));
        probe.setGeometry(20000, 20000, 900, 600);
        // Written back in the same base64 form, so the next controller reads it like any saved
        // frame and has to notice by itself that no screen contains it.
        Settings::setValue(AppSettings::windowFrameKey(MainWindow::frameName), QString::fromLatin1(probe.saveGeometry().toBase64()));
        ControllerRig rig;
        rig.controller->show(std::nullopt);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // It is enough that the window overlaps the primary screen's usable area; the exact place
        // is not checked.
        QVERIFY(screen.intersects(rig.controller->window()->geometry()));
    }

    // With the real screens: typing in Ask, then opening an artifact from its
    // recents, leaves the keyboard on the Artifacts screen; Space there keeps
    // the sidebar.
    void anArtifactOpenedFromAsksRecentsKeepsTheKeyboard() {
        test::TestEnv env;
        ControllerRig rig;
        // Gives the recents something to list. The entry is found later by the accessible name
        // "Plan", the same word as the heading in this text.
        rig.model->workspaceItems()->saveToArchive("# Plan\nbody", ArchiveItem::Kind::Document, "plan", {}, std::nullopt);
        rig.controller->show(std::nullopt);
        MainWindow *window = rig.controller->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        rig.controller->navigation().setSection(Section::Ask);
        MainView *view = window->view();
        QWidget *recent = nullptr;
        // The lambda runs again on each retry and walks the page's current children, because the
        // entry may appear only after the page does. The assignment keeps the widget once it is
        // found, and null makes the check try again.
        QTRY_VERIFY((recent = [&]() -> QWidget * {
            for (QWidget *w : view->detail()->findChildren<QWidget *>())
                if (w->accessibleName() == QStringLiteral("Plan") && w->isVisible())
                    return w;
            return nullptr;
        }()));
        // The focus where the user left it: somewhere on the Ask page.
        QWidget *typing = nullptr;
        // Takes the first visible widget that accepts focus by clicking, other than the recents
        // entry. Qt::StrongFocus contains the click flag and matches; Qt::TabFocus alone does not.
        for (QWidget *w : view->detail()->findChildren<QWidget *>())
            if (w->focusPolicy() & Qt::ClickFocus && w->isVisible() && w != recent) {
                typing = w;
                break;
            }
        QVERIFY(typing);
        typing->setFocus();
        // Asks for a focus somewhere inside the page, not on this very widget, since a widget may
        // pass its focus on to another.
        QTRY_VERIFY(view->detail()->isAncestorOf(QApplication::focusWidget()));
        QTest::mouseClick(recent, Qt::LeftButton);
        QTRY_COMPARE(rig.controller->navigation().shownSection(), Section::Archive);
        QVERIFY(QApplication::focusWidget() != view->hideSidebarButton());
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        // The new screen may keep the focus itself or give it to one of its children; both leave
        // the keyboard with the screen.
        QVERIFY(focused == view->detail() || view->detail()->isAncestorOf(focused));
        QTest::keyClick(focused, Qt::Key_Space);
        QVERIFY(view->sidebarVisible());
        test::saveShot(window, QStringLiteral("artifact-from-ask-recents"));
    }

    void askWantedSwitchesToAskForTheCurrentModelOnly() {
        test::TestEnv env;
        ControllerRig rig;
        rig.controller->navigation().setSection(Section::Tasks);
        rig.model->askChat()->askAbout(uuid);
        QCOMPARE(rig.controller->navigation().section(), Section::Ask);

        // A replaced model's chat no longer moves this window.
        ControllerRig other;
        // The old model is kept alive so that its chat can still ask. Moving the pointers does not
        // move the models, so the controller's pointer stays valid until setModel() replaces it.
        std::unique_ptr<AppModel> old = std::move(rig.model);
        rig.model = std::move(other.model);
        rig.controller->setModel(rig.model.get());
        rig.controller->navigation().setSection(Section::Tasks);
        old->askChat()->askAbout(uuid);
        // The old chat is tried first and must change nothing; the same request to the new model's
        // chat then switches, which proves that the new one is connected.
        QCOMPARE(rig.controller->navigation().section(), Section::Tasks);
        rig.model->askChat()->askAbout(uuid);
        QCOMPARE(rig.controller->navigation().section(), Section::Ask);
    }

    // What waits for the window's next paint runs once, after the window
    // drew, and never waits for a window that is not there to draw.
    void afterNextPaintRunsOnceTheWindowDrew_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("never made") << QStringLiteral("none");
        QTest::newRow("hidden") << QStringLiteral("hidden");
        QTest::newRow("shown") << QStringLiteral("shown");
        QTest::newRow("gone before it drew") << QStringLiteral("gone");
    }
    void afterNextPaintRunsOnceTheWindowDrew() {
        QFETCH(QString, window);
        test::TestEnv env;
        ControllerRig rig;
        if (window != QLatin1String("none")) {
            rig.controller->show(std::nullopt);
            QVERIFY(QTest::qWaitForWindowExposed(rig.controller->window()));
            QTest::qWait(50); // the first show's paints are over
        }
        if (window == QLatin1String("hidden"))
            rig.controller->window()->hide();
        // Notes whether the window has had a paint event. It is installed just for the two rows
        // that expect a drawing, after the earlier paints are over.
        PaintSeen seen;
        if (window == QLatin1String("shown") || window == QLatin1String("gone")) {
            rig.controller->window()->installEventFilter(&seen);
            // update() only schedules a paint, so the window is still undrawn when the callback is
            // registered and the count must be 0 right after.
            rig.controller->window()->update();
        }
        int runs = 0;
        bool paintedFirst = false;
        rig.controller->afterNextPaint([&] {
            ++runs;
            // Copies the flag at the moment the callback runs; reading it later could not tell
            // which of the two came first.
            paintedFirst = seen.painted;
        });
        // With no window or a hidden one there is no paint to wait for, so the callback has
        // already run inside the call.
        if (window == QLatin1String("none") || window == QLatin1String("hidden")) {
            QCOMPARE(runs, 1);
            return;
        }
        QCOMPARE(runs, 0);
        if (window == QLatin1String("gone"))
            delete rig.controller->window();
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 5000);
        // True for a shown window, which drew before the callback ran. False for the deleted one,
        // which never drew and whose callback must run all the same.
        QCOMPARE(paintedFirst, window == QLatin1String("shown"));
        // Waits 100 ms beyond the controller's own bound, so that a second run at the end of that
        // time would be counted.
        QTest::qWait(int(MainWindowController::paintBound.count()) + 100);
        QCOMPARE(runs, 1);
    }

    // A space the settings still name after it was deleted is forgotten
    // wherever the selection is read, before any list or item uses it.
    void aDeletedSpaceIsForgottenWhereTheSelectionIsRead_data() {
        QTest::addColumn<bool>("deletedBeforeStart");
        QTest::newRow("deleted before the start") << true;
        QTest::newRow("deleted while running") << false;
    }
    void aDeletedSpaceIsForgottenWhereTheSelectionIsRead() {
        QFETCH(bool, deletedBeforeStart);
        test::TestEnv env;
        // Written before the rig exists, as if left over from an earlier run; the navigation must
        // come up without a space.
        if (deletedBeforeStart)
            Settings::setValue(MainNavigation::spaceKey, uuid);
        ControllerRig rig;
        if (deletedBeforeStart) {
            QVERIFY(!rig.controller->navigation().space());
        } else {
            Space kept = Space::makeNew();
            kept.name = QStringLiteral("Launch");
            rig.model->workspaceItems()->addSpace(kept);
            rig.controller->navigation().setSpace(kept.id);
            // Confirms that the space really was selected; otherwise the empty result after the
            // deletion would prove nothing.
            QCOMPARE(rig.controller->selectedSpace(), std::optional<QString>(kept.id));
            rig.model->workspaceItems()->deleteSpace(kept.id);
        }
        // The selection is read first and the stored key checked second, because reading is what
        // makes the controller forget a deleted space.
        QCOMPARE(rig.controller->selectedSpace(), std::nullopt);
        QVERIFY(!Settings::value(MainNavigation::spaceKey).isValid());
    }

    void adoptMovesTheWindowToTheNewModel() {
        test::TestEnv env;
        ControllerRig older;
        ControllerRig newer;
        // Never shown: nothing to take.
        newer.controller->adopt(*older.controller, newer.model.get());
        QVERIFY(!older.controller->window() && !newer.controller->window());

        older.controller->show(std::nullopt);
        older.controller->navigation().setSection(Section::Tasks);
        MainWindow *window = older.controller->window();
        const QRect frame = window->geometry();
        newer.controller->adopt(*older.controller, newer.model.get());
        // The window has one holder at a time: the older controller lets go of it, and the newer
        // one has the very same object with its frame unchanged.
        QVERIFY(!older.controller->window());
        QCOMPARE(newer.controller->window(), window);
        QCOMPARE(window->geometry(), frame);
        // The old view may go only after the event loop has run, so the count is waited for until
        // a single view is left.
        QTRY_COMPARE(window->findChildren<MainView *>().size(), 1);
        QCOMPARE(window->view()->model(), newer.model.get());
        QCOMPARE(window->view()->navigation(), &newer.controller->navigation());
        // The older controller stood at Tasks, but the window now follows the newer controller's
        // own navigation, which is still at Home.
        QCOMPARE(window->view()->navigation()->shownSection(), Section::Home);
        QVERIFY(window->view()->sidebarVisible());
    }
};

DODUVADIV_TEST_MAIN(TestMainWindowController)
} // namespace tst_mainwindowcontroller

#include "tst_mainwindowcontroller.moc"
