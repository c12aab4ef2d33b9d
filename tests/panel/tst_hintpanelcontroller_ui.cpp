#include "support/TestMain.h"
#include "panel/ClickOrDrag.h"
#include "panel/HintPanelController.h"
#include "panel/HintPanelView.h"
#include "panel/PanelPlacement.h"
#include "panel/PillView.h"

#include "model/settings/AppSettings.h"

#include "support/AppModelRig.h"
#include "support/UiShots.h"

#include <QAccessible>
#include <QFile>
#include <QApplication>
#include <QMenu>
#include <QScreen>

#include <sys/stat.h>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Rig = test::AppModelRig;

namespace {
struct PanelRig {
    Rig rig;
    std::shared_ptr<HintPanelController> controller = std::make_shared<HintPanelController>();
    std::unique_ptr<AppModel> model;
    PanelRig() {
        Settings::remove(AppSettings::panelMinimizedKey);
        Settings::remove(AppSettings::pillStyleKey);
        Settings::remove(AppSettings::windowFrameKey(HintPanelController::pillFrameName));
        rig.panel = controller;
        model = rig.build();
        controller->setModel(model.get());
    }
    ~PanelRig() {
        controller.reset();
        model.reset();
    }
    QWidget *panel() const { return controller->panelWindow(); }
    QWidget *pill() const { return controller->pillWindow(); }
};

// A settings write replaces the file: a new inode.
ino_t inode(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
int rightEdge(const QRect &r) { return r.x() + r.width(); }

// Press, move by `distance` px to the right in small steps, release.
void gesture(QWidget *surface, double distance) {
    const QPoint start(5, 5);
    QTest::mousePress(surface, Qt::LeftButton, {}, start);
    for (double d = 0.5; d <= distance + 1e-9; d += 0.5) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start) + QPointF(d, 0),
                         surface->mapToGlobal(QPointF(start) + QPointF(d, 0)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(surface, &move);
    }
    QTest::mouseRelease(surface, Qt::LeftButton, {}, start + QPoint(int(distance), 0));
}
} // namespace

class TestHintPanelController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aMeetingShowsThePanelAtTheTopRight() {
        PanelRig p;
        QVERIFY(!p.panel()); // made on first use
        Rig::beginReplay(*p.model); // the model shows its panel when a meeting begins
        QWidget *panel = p.panel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->size(), HintPanelController::panelSize);
        QCOMPARE(panel->minimumSize(), HintPanelController::panelMinimum);
        QVERIFY(panel->windowFlags() & Qt::Tool);
        QVERIFY(panel->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(panel->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(panel->pos(), QPoint(rightEdge(available()) - 380 - 16, available().y() + 16));

        // Stopping a meeting that heard something hides it after the delay; a new meeting cancels that.
        Rig::add(*p.model, Rig::hint(QStringLiteral("Kafka")));
        p.model->live()->stop(QStringLiteral("Stopped manually"), false, false);
        QVERIFY(p.controller->hidePending());
        QVERIFY(panel->isVisible());
        Rig::beginReplay(*p.model);
        QVERIFY(!p.controller->hidePending());
    }

    void delayedHides() {
        PanelRig p;
        p.controller->show();
        QWidget *panel = p.panel();
        // 0 hides on the next turn, not inside the call.
        p.controller->hide(0);
        QVERIFY(panel->isVisible());
        QTRY_VERIFY(!panel->isVisible());

        // A show before the delay ends keeps the panel up.
        p.controller->show();
        p.controller->hide(0.15);
        QTest::qWait(50);
        p.controller->show();
        QTest::qWait(250);
        QVERIFY(panel->isVisible());

        // Two hides: only the later delay counts.
        p.controller->hide(0.05);
        p.controller->hide(0.4);
        QTest::qWait(200);
        QVERIFY(panel->isVisible());
        QTRY_VERIFY(!panel->isVisible());

        // Nonsense delays hide at once rather than never.
        p.controller->show();
        p.controller->hide(std::numeric_limits<double>::quiet_NaN());
        QTRY_VERIFY(!panel->isVisible());
        // The close button only orders the window out; the next show brings the same one back.
        p.controller->show();
        panel->close();
        QVERIFY(!panel->isVisible());
        p.controller->show();
        QCOMPARE(p.panel(), panel);
        QVERIFY(panel->isVisible());
    }

    void offScreenPanelIsRescued() {
        PanelRig p;
        p.controller->show();
        QWidget *panel = p.panel();
        panel->move(-5000, -5000);
        p.controller->show();
        QCOMPARE(panel->pos(), QPoint(rightEdge(available()) - 380 - 16, available().y() + 16));
        // Partly visible stays where the user put it.
        panel->move(rightEdge(available()) - 100, available().y() + 40);
        p.controller->show();
        QCOMPARE(panel->pos(), QPoint(rightEdge(available()) - 100, available().y() + 40));
    }

    void minimizeAndRestore() {
        PanelRig p;
        Rig::beginReplay(*p.model);
        const SuggestedAnswer before = Rig::answer(QStringLiteral("Already there?"));
        Rig::add(*p.model, before);
        p.controller->minimize();
        QVERIFY(HintPanelController::minimized());
        QCOMPARE(p.model->answersAtMinimize(), QSet<QString>{before.id});
        QVERIFY(!p.panel()->isVisible());
        QWidget *pill = p.pill();
        QVERIFY(pill->isVisible());
        QVERIFY(pill->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QCOMPARE(pill->size(), QSize(58, 58));
        QCOMPARE(pill->pos(), QPoint(rightEdge(available()) - 58 - 16, available().y() + 16));
        // show() while minimized shows the pill, not the panel.
        p.controller->show();
        QVERIFY(!p.panel()->isVisible());
        test::saveShot(pill, QStringLiteral("pill-window"));

        // A click on the pill restores the panel.
        gesture(p.controller->pillView()->surface(), 0);
        QVERIFY(!HintPanelController::minimized());
        QVERIFY(p.panel()->isVisible());
        QVERIFY(!pill->isVisible());

        // So does an assistive tool's press on the pill's button.
        p.controller->minimize();
        QVERIFY(pill->isVisible());
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(p.controller->pillView());
        QVERIFY(button && button->actionInterface());
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), p.controller->pillView()->accessibleName());
        QCOMPARE(button->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!HintPanelController::minimized());
        QVERIFY(p.panel()->isVisible());
    }

    void pillPlacementAndRestyle() {
        PanelRig p;
        PillStyles::store(PillStyle::Edge);
        HintPanelController::setMinimized(true);
        p.controller->show();
        QWidget *pill = p.pill();
        QCOMPARE(pill->size(), QSize(26, 78));
        QCOMPARE(pill->pos(), QPoint(rightEdge(available()) - 26, available().y() + 16)); // flush right

        pill->move(300, 200);
        PillStyles::store(PillStyle::Ticker);
        p.controller->restyle();
        QCOMPARE(pill->geometry(), QRect(300, 200, 240, 38)); // top and left kept
        PillStyles::store(PillStyle::Edge);
        p.controller->restyle();
        QCOMPARE(pill->geometry(), QRect(rightEdge(available()) - 26, 200, 26, 78));
        Settings::setValue(AppSettings::pillStyleKey, QStringLiteral("lava-lamp"));
        p.controller->restyle();
        QCOMPARE(pill->size(), QSize(58, 58));
        HintPanelController::setMinimized(false);
    }

    void pillFrameIsKeptAcrossRestarts() {
        PanelRig p;
        // Another start of the application on the same settings: a new model and controller.
        auto restart = [&p] {
            p.controller = std::make_shared<HintPanelController>();
            p.model.reset();
            p.rig.panel = p.controller;
            p.model = p.rig.build();
            p.controller->setModel(p.model.get());
        };
        const QPoint placed(rightEdge(available()) - 58 - 16, available().y() + 16);
        p.controller->minimize();
        p.pill()->move(400, 300);
        // Once saved, hiding it where it stands writes nothing: the settings file is not replaced.
        p.pill()->hide();
        const ino_t written = inode(Settings::fileName());
        QVERIFY(written != 0);
        p.pill()->show();
        p.pill()->hide();
        QCOMPARE(inode(Settings::fileName()), written);
        p.pill()->show();
        restart();
        p.controller->show(); // still minimized, where the user left it
        QCOMPARE(p.pill()->pos(), QPoint(400, 300));

        // A frame saved off every screen comes back on screen (Qt's restore already pulls it
        // in); garbage falls back to the placement rule.
        p.pill()->move(-9000, -9000);
        restart();
        p.controller->show();
        QVERIFY(available().contains(p.pill()->frameGeometry()));
        restart();
        Settings::setValue(AppSettings::windowFrameKey(HintPanelController::pillFrameName), QStringLiteral("bm90IGEgZnJhbWU="));
        p.controller->show();
        QCOMPARE(p.pill()->pos(), placed);
        // The panel keeps no frame: it starts at the top right again.
        p.controller->restore();
        QCOMPARE(p.panel()->pos(), QPoint(rightEdge(available()) - 380 - 16, available().y() + 16));
    }

    void pillMovesOnlyWhileSomethingCanMove() {
        PanelRig p;
        p.controller->minimize();
        PillView *view = p.controller->pillView();
        QVERIFY(!view->animating()); // idle: no frames
        Rig::beginReplay(*p.model);
        QVERIFY(view->animating());
        QVERIFY(!view->talking()); // before the first caption
        p.model->live()->handle(LiveTranscriber::Update::makeVolatile(QStringLiteral("so the cutover")));
        p.rig.clock->advance(2.4);
        QVERIFY(view->talking());
        p.rig.clock->advance(0.1);
        QVERIFY(!view->talking());

        // A question for the user that arrived after minimizing keeps it moving after the meeting.
        SuggestedAnswer other = Rig::answer(QStringLiteral("Anna, numbers?"), SuggestedAnswer::Status::Ready,
                                            SuggestedAnswer::Addressee::Other);
        Rig::add(*p.model, other);
        QVERIFY(!view->questionForYou());
        Rig::add(*p.model, Rig::answer(QStringLiteral("And you?")));
        QVERIFY(view->questionForYou());
        Rig::add(*p.model, Rig::hint(QStringLiteral("Kafka")));
        p.model->live()->stop(QStringLiteral("Stopped manually"), false, false);
        QVERIFY(view->animating());
        QCOMPARE(view->accessibleName(), QStringLiteral("Doduvadiv: a question for you"));
        QCOMPARE(view->glyph().question, true);
        QCOMPARE(view->glyph().talking, false);
        // Minimizing again marks it seen: the pill rests.
        p.controller->minimize();
        QVERIFY(!view->questionForYou());
        QVERIFY(!view->animating());
        QCOMPARE(view->accessibleName(), QStringLiteral("Doduvadiv"));
        QCOMPARE(view->toolTip(), QStringLiteral("Doduvadiv. Click to show the panel."));
        HintPanelController::setMinimized(false);
    }

    void pillMenuAndGestures() {
        PanelRig p;
        p.controller->minimize();
        ClickOrDrag *surface = p.controller->pillView()->surface();
        std::unique_ptr<QMenu> idle(surface->buildMenu(nullptr));
        QCOMPARE(idle->actions().size(), 1);
        QCOMPARE(idle->actions().first()->text(), QStringLiteral("Show hints panel"));

        Rig::beginReplay(*p.model);
        p.controller->minimize();
        std::unique_ptr<QMenu> live(surface->buildMenu(nullptr));
        QCOMPARE(live->actions().size(), 2);
        QCOMPARE(live->actions().at(1)->text(), QStringLiteral("Stop listening and save"));
        Rig::add(*p.model, Rig::hint(QStringLiteral("Kafka")));
        live->actions().at(1)->trigger();
        QVERIFY(!p.model->live()->isActive());
        QCOMPARE(p.model->live()->lastEnded()->endReason, QStringLiteral("Stopped manually"));

        // Up to 3 px of movement is a click; more is a drag and no click.
        p.controller->minimize();
        const int drags = surface->dragsStarted();
        gesture(surface, 3.5);
        QCOMPARE(surface->dragsStarted(), drags + 1);
        QVERIFY(HintPanelController::minimized());
        gesture(surface, 3.0);
        QCOMPARE(surface->dragsStarted(), drags + 1);
        QVERIFY(!HintPanelController::minimized());
    }

    void clickOrDragWithoutEntries() {
        ClickOrDrag surface;
        QVERIFY(!surface.buildMenu(nullptr));
        int clicks = 0;
        surface.resize(40, 40);
        surface.setOnClick([&] { ++clicks; });
        gesture(&surface, 2);
        QCOMPARE(clicks, 1);
        QStringList titles{"One"};
        int second = 0;
        surface.setMenu([&] {
            QList<ClickOrDrag::Entry> entries;
            for (const QString &t : titles)
                entries.append({t, [&, t] { second += t == QLatin1String("Two"); }});
            return entries;
        });
        titles = {"One", "Two"}; // read at the right click, not before
        std::unique_ptr<QMenu> menu(surface.buildMenu(nullptr));
        QCOMPARE(menu->actions().size(), 2);
        menu->actions().at(1)->trigger();
        QCOMPARE(second, 1);
    }
};

DODUVADIV_TEST_MAIN(TestHintPanelController)
#include "tst_hintpanelcontroller_ui.moc"
