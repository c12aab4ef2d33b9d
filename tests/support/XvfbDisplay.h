#pragma once

#include <QProcess>
#include <QString>
#include <sys/types.h>

namespace doduvadiv::test {

// A private X server (Xvfb) for tests that need a real display. It picks a
// free display number itself (-displayfd) so tests can run side by side, and
// is stopped by stop(), by the destructor, or by the kernel when the test
// process dies first. Start it before QApplication and export display() as
// DISPLAY. Not thread-safe; one per test process is plenty.
class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // Starts the server and waits until it accepts clients; false (with the
    // reason in problem()) when Xvfb is missing or does not come up.
    bool start(int width = 1280, int height = 800);
    // ":N" while running, empty otherwise.
    QString display() const { return m_display; }
    QString problem() const { return m_problem; }
    void stop();

private:
    pid_t m_pid = -1;
    QString m_display;
    QString m_problem;
};

// The window manager (openbox) on the display DISPLAY names, for the run of
// a test program. start() returns once openbox has finished starting (it then
// runs its --startup command): a window shown while it is still starting can
// be managed half-way and never be given focus. Stopped by the destructor.
class WindowManager {
public:
    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // False when openbox is not installed, or exits or never says it is ready.
    bool start();

private:
    QProcess m_process;
};

} // namespace doduvadiv::test
