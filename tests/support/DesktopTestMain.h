#pragma once

#include "XvfbDisplay.h"

#include <QApplication>
#include <QTest>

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

} // namespace doduvadiv::test
