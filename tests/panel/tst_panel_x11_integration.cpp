#include "support/TestMain.h"
#include "panel/HintPanelController.h"
#include "panel/ClickOrDrag.h"
#include "panel/DesktopHints.h"
#include "panel/PillView.h"

#include "support/AppModelRig.h"
#include "support/TestEnv.h"
#include "support/DesktopTestMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLineF>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Rig = test::AppModelRig;

namespace {
test::XvfbDisplay *g_display = nullptr;

QString run(const QString &program, const QStringList &arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000))
        return QStringLiteral("(timed out)");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString windowProperty(QWidget *window, const QString &name) {
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()), name});
}

QString activeWindow() { return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}); }

// The window's last user input time, where Qt keeps it: on the window the
// manager asked for (_NET_WM_USER_TIME_WINDOW), else on the window itself.
QString userTime(QWidget *window) {
    const QString holder = windowProperty(window, QStringLiteral("_NET_WM_USER_TIME_WINDOW")).section(QLatin1Char(' '), -1);
    const QString id = holder.startsWith(QStringLiteral("0x")) ? holder : QString::number(window->winId());
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_USER_TIME")});
}

// Counts the key presses without a key code that reach a window.
struct NoKeyPresses : QObject {
    int seen = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->nativeScanCode() == 0)
            ++seen;
        return false;
    }
};
} // namespace

class TestPanelX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        if (g_display->display().isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(g_display->problem()));
        for (const char *tool : {"openbox", "xdotool", "xprop"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                DODUVADIV_SKIP_UNLESS_PROMISED(
                    "desktop", qPrintable(QString::fromLatin1(tool) + " is not installed (scripts/install-deps installs it)"));
    }

    void panelFloatsOnEveryDesktopWithoutTakingFocus() {
        QWidget other;
        other.setWindowTitle(QStringLiteral("Other application"));
        other.resize(400, 300);
        other.show();
        // Asked again until it is granted: a window manager still starting on a
        // busy machine drops the first request.
        const QString otherID = QString::number(other.winId());
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (activeWindow() == otherID)
                             return true;
                         other.activateWindow();
                         return false;
                     },
                     30000),
                 "the other window never became active");

        Rig rig;
        auto controller = std::make_shared<HintPanelController>();
        rig.panel = controller;
        auto model = rig.build();
        controller->setModel(model.get());
        Rig::beginReplay(*model); // the model shows its panel
        QWidget *panel = controller->panelWindow();
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(panel->windowHandle() && panel->windowHandle()->isExposed(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(windowProperty(panel, QStringLiteral("_NET_WM_STATE")).contains("_NET_WM_STATE_ABOVE"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(windowProperty(panel, QStringLiteral("_NET_WM_DESKTOP")).endsWith("4294967295"), 10000);
        QTest::qWait(300);
        QCOMPARE(activeWindow(), QString::number(other.winId()));

        // The pill: a drag moves it, a click brings the panel back.
        controller->minimize();
        QWidget *pill = controller->pillWindow();
        QTRY_VERIFY_WITH_TIMEOUT(pill->windowHandle() && pill->windowHandle()->isExposed(), 10000);
        QTest::qWait(300);
        const QPoint before = pill->frameGeometry().topLeft();
        const auto moved = [&] { return (pill->frameGeometry().topLeft() - before).manhattanLength() > 60; };
        // A drag as a hand makes it: press, a pause, then small moves until the window follows. The pill hands the
        // move to the window manager, which on a loaded machine takes the pointer late; moves made before that
        // are lost, so the pointer keeps going (towards the screen's middle) until the pill has moved.
        // The press goes to the window where X has it (Qt's idea of the place can lag on a loaded machine),
        // and each move is relative to the pointer.
        const QString pillID = QString::number(pill->winId());
        const QPoint grab = pill->frameGeometry().center();
        const QPoint middle = pill->screen()->geometry().center();
        const QPointF way = QPointF(middle - grab) / std::max(1.0, QLineF(grab, middle).length());
        run(QStringLiteral("xdotool"), {"mousemove", "--window", pillID, QString::number(pill->width() / 2),
                                        QString::number(pill->height() / 2), "mousedown", "1"});
        QTest::qWait(200);
        QPoint at;
        for (int step = 1; step <= 150 && !moved(); ++step) {
            // Out and back along one line (at most 480 px from the grab), so a late grab still sees movement.
            const int travelled = (8 * step) % 960;
            const double along = travelled <= 480 ? travelled : 960 - travelled;
            const QPoint to = (way * along).toPoint();
            run(QStringLiteral("xdotool"), {"mousemove_relative", "--", QString::number(to.x() - at.x()),
                                            QString::number(to.y() - at.y())});
            at = to;
            QTest::qWait(80);
        }
        run(QStringLiteral("xdotool"), {"mouseup", "1"});
        auto *surface = pill->findChild<ClickOrDrag *>();
        QVERIFY(surface);
        QTRY_VERIFY2_WITH_TIMEOUT(moved(), qPrintable(QStringLiteral("drags started %1; pill at %2,%3 (was %4,%5), grabbed at %6,%7; X says %8")
                                                         .arg(surface->dragsStarted())
                                                         .arg(pill->frameGeometry().x()).arg(pill->frameGeometry().y())
                                                         .arg(before.x()).arg(before.y()).arg(grab.x()).arg(grab.y())
                                                         .arg(run(QStringLiteral("xdotool"), {"getwindowgeometry", QString::number(pill->winId())}).simplified())),
                                  10000);
        QVERIFY(HintPanelController::minimized()); // a drag is no click
        QCOMPARE(activeWindow(), QString::number(other.winId()));

        run(QStringLiteral("xdotool"), {"mousemove", "--window", pillID, QString::number(pill->width() / 2),
                                        QString::number(pill->height() / 2), "click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 10000);
        QVERIFY(!pill->isVisible());
        QVERIFY(!HintPanelController::minimized());
        controller.reset();
    }

    // The key sent ahead of a field's first key (so Qt reads the compose
    // table then) reaches the window through the X server and types nothing:
    // the field keeps its text, the window its user time, and a key the user
    // types after it lands as usual.
    void pressNoKeyReachesTheWindowAndTypesNothing() {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Typing"));
        window.resize(320, 60);
        auto *field = new QLineEdit(QStringLiteral("ab"), &window);
        field->setGeometry(10, 10, 300, 32);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A click focuses the field and gives the window a user time.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (field->hasFocus() && test::hasXFocus(&window) && userTime(&window).contains(QLatin1Char('=')))
                             return true;
                         test::clickOn(field);
                         return false;
                     },
                     30000),
                 "the field never got the focus");
        field->setCursorPosition(2);
        const QString timeBefore = userTime(&window);
        NoKeyPresses presses;
        window.windowHandle()->installEventFilter(&presses);

        DesktopHints::pressNoKey(window.windowHandle());
        QTRY_COMPARE_WITH_TIMEOUT(presses.seen, 1, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(field->text(), QStringLiteral("ab"));
        QCOMPARE(userTime(&window), timeBefore);

        test::xdotool({QStringLiteral("type"), QStringLiteral("c")});
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("abc"), 10000);
    }
};

int runPanelX11Integration(int argc, char **argv) {
    return test::runOnDesktop<TestPanelX11>(argc, argv, 1920, 1080, g_display);
}

DODUVADIV_TEST_FUNCTION(runPanelX11Integration)

#include "tst_panel_x11_integration.moc"
