#pragma once

#include "TestEnv.h"
#include "XvfbDisplay.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

namespace doduvadiv::test {

// The entry of a test program that needs a real display: a private Xvfb of
// the given size with openbox on it, then the test object under a
// QApplication on that display. `display` is set before the tests run (its
// display() is empty when Xvfb did not start: tests skip then);
// `windowManagerUp` says whether openbox started.
template <class Test>
int runOnDesktop(int argc, char **argv, int width, int height, XvfbDisplay *&display,
                 bool *windowManagerUp = nullptr) {
    XvfbDisplay server;
    WindowManager windowManager;
    display = &server;
    bool managed = false;
    if (server.start(width, height)) {
        qputenv("DISPLAY", server.display().toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        managed = windowManager.start();
    }
    if (windowManagerUp)
        *windowManagerUp = managed;
    int status;
    {
        QApplication app(argc, argv);
        Test test;
        status = QTest::qExec(&test, argc, argv);
    }
    display = nullptr;
    return status;
}

// Real keyboard and pointer input on the test display, as a user gives it.
inline void xdotool(const QStringList &arguments) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    p.waitForFinished(10000);
}

// Whether the X server sends keys to `window` now. Qt calls a window active
// (and a widget in it focused) when its own focus event arrives, which can be
// before the window manager has finished giving it the X focus: a key sent
// earlier is lost.
inline bool hasXFocus(const QWidget *window) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return false;
    bool ok = false;
    const WId focused = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toULongLong(&ok);
    return ok && focused == window->winId();
}

// xdotool's words for the pointer at `point` of `widget`, relative to its
// window: where the window manager put the window is the X server's to know,
// and Qt's idea of it can lag behind under load.
inline QStringList pointerAt(QWidget *widget, const QPoint &point) {
    QWidget *window = widget->window();
    const QPoint in = widget->mapTo(window, point);
    return {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window->winId()),
            QString::number(in.x()), QString::number(in.y())};
}
inline void moveTo(QWidget *widget, const QPoint &point) { xdotool(pointerAt(widget, point)); }
inline void clickAt(QWidget *widget, const QPoint &point) {
    xdotool(pointerAt(widget, point) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

// The pointer moved to the middle of `widget` and clicked there.
inline void clickOn(QWidget *widget) {
    // Layouts still queued would move the widget after its place was read (a
    // list that just filled pushes the field below it); one can queue another.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    clickAt(widget, widget->rect().center());
}

} // namespace doduvadiv::test

// Skips a test (fails it under scripts/with-services, which promised a
// desktop) when the private display did not start or xdotool is missing.
#define DODUVADIV_REQUIRE_DESKTOP(server)                                                                              \
    do {                                                                                                             \
        if ((server)->display().isEmpty())                                                                           \
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable((server)->problem()));                              \
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())                                     \
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", "xdotool is not installed");                                   \
    } while (false)
