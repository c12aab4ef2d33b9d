// The reference beside the program's first window: the smallest Qt Widgets
// program (Qt Widgets alone, an empty window of the main window's first
// size), saying its main thread's CPU time at its first frame as the program
// does. Started by bench_app_shell.
#include <QApplication>
#include <QWidget>

#include "window/FirstFrameClock.h"

#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1040, 700);
    new doduvadiv::app::FirstFrameClock(&window, [](double cpuMs) {
        std::fprintf(stderr, "first frame: main thread CPU %.1f ms\n", cpuMs);
        std::fflush(stderr);
    });
    window.show();
    return app.exec();
}
