#pragma once
// What the canvas tests share: running a test object under real Qt WebEngine
// on a private X display, and asking the live page for a value.

#include "canvas/CanvasPage.h"
#include "support/XvfbDisplay.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <optional>

namespace doduvadiv::test {

// The engine's first page takes seconds on a busy machine: generous waits, no timing checks.
inline constexpr int canvasWaitMs = 120'000;

// The script's value as text, "(no answer)" when none came.
inline QString evaluate(app::CanvasPage &page, const QString &script) {
    auto result = std::make_shared<std::optional<QString>>();
    page.runJavaScript(QStringLiteral("String((function () { return ") + script + QStringLiteral("; })())"),
                       [result](const QVariant &value) { *result = value.toString(); });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, canvasWaitMs))
        return QStringLiteral("(no answer)");
    return **result;
}

template <class Test> int runWithCanvas(int argc, char **argv) {
    // Real Qt WebEngine on a private X display; CI runs as root (no sandbox) and without a GPU.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    XvfbDisplay display;
    if (!display.start()) {
        qCritical("%s", qPrintable(display.problem()));
        return 1;
    }
    qputenv("DISPLAY", display.display().toLocal8Bit());
    app::CanvasPage::prepareProcess();
    int status = 0;
    {
        QApplication application(argc, argv);
        Test test;
        status = QTest::qExec(&test, argc, argv);
    }
    display.stop();
    return status;
}

} // namespace doduvadiv::test
