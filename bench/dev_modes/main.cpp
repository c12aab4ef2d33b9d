// Developer modes: (a) a 600-segment transcript replay at speed 20 against
// its schedule; (b) the real program's start on the demo's "meeting" scene
// beside a plain start; (c) the "render-pill" scene's 420 frames.
#include "parts.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char **argv) {
    // Offscreen unless told otherwise: the frames need a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Parts named on the command line ("a c"), else all of them.
    const QStringList parts = app.arguments().mid(1);
    const auto runs = [&](const char *part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };
    int failures = 0;
    if (runs("a"))
        failures += runReplayPacing();
    if (runs("b"))
        failures += runDemoStart();
    if (runs("c"))
        failures += runPillFrames();
    return failures == 0 ? 0 : 1;
}
