/*
 * Runs Xvfb as a forked child and openbox through QProcess, and holds each start back until the
 * program reports that it is ready. The server sends its display number through a pipe, and that
 * number becomes display(). Openbox inherits the test's environment, so the server must be up and
 * DISPLAY exported before WindowManager::start().
 */
#include "support/XvfbDisplay.h"

#include <QByteArray>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace doduvadiv::test {

namespace {
// Xvfb usually answers in well under a second; a loaded CI machine may be slow.
constexpr int startTimeoutMs = 30'000;
constexpr int displayFd = 3;
} // namespace

XvfbDisplay::~XvfbDisplay() { stop(); }

bool XvfbDisplay::start(int width, int height) {
    // Starting again replaces a server that is still running.
    stop();
    m_problem.clear();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_problem = QStringLiteral("pipe failed");
        return false;
    }
    // Both texts are built before the fork, because allocating memory in the child would not be
    // async-signal-safe. The default size gives "1280x800x24".
    const QByteArray fdText = QByteArray::number(displayFd);
    const QByteArray screen = QByteArray::number(width) + 'x' + QByteArray::number(height) + "x24";
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        m_problem = QStringLiteral("fork failed");
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would ever come; a changed
        // parent id reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(fds[1], displayFd); // dup2 clears close-on-exec on the copy
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        const char *argv[] = {"Xvfb", "-displayfd", fdText.constData(), "-screen", "0", screen.constData(),
                              "-nolisten", "tcp", "-noreset", nullptr};
        ::execvp("Xvfb", const_cast<char *const *>(argv));
        ::_exit(127);
    }
    ::close(fds[1]);
    m_pid = pid;

    // Xvfb writes its display number and a line break once it accepts clients.
    QByteArray number;
    pollfd wait{fds[0], POLLIN, 0};
    while (!number.endsWith('\n')) {
        // The timeout covers one wait, not the whole start: an interrupted poll or a partial
        // answer begins a new one.
        const int ready = ::poll(&wait, 1, startTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[32];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // The parent has closed its own write end, so a child that exits early, for example
        // because Xvfb is missing, shows up here as end of file instead of using up the timeout.
        if (got <= 0)
            break;
        number.append(buffer, got);
    }
    ::close(fds[0]);
    number = number.trimmed();
    bool ok = false;
    number.toInt(&ok);
    if (!ok) {
        m_problem = QStringLiteral("Xvfb did not start (is it installed?)");
        // stop() reaps the child and leaves m_problem alone, so the reason survives.
        stop();
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

void XvfbDisplay::stop() {
    // The guard matters: kill() with -1 would signal every process the user may signal. Waiting
    // reaps the child, and resetting the id makes a repeated stop() harmless.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = -1;
    m_display.clear();
}

namespace {
constexpr char kReady[] = "openbox-ready";
} // namespace

WindowManager::~WindowManager() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    // Collects the process after a kill; returns at once if it has already finished.
    m_process.waitForFinished(3000);
}

bool WindowManager::start() {
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return false;
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--startup"), QStringLiteral("echo ") + QLatin1String(kReady)});
    if (!m_process.waitForStarted(10000))
        return false;
    QByteArray said;
    // Output is accumulated because the marker may arrive in two reads, such as "openbox-" and
    // then "ready".
    while (!said.contains(kReady)) {
        if (!m_process.waitForReadyRead(30000))
            return false;
        said += m_process.readAllStandardOutput();
    }
    return true;
}

} // namespace doduvadiv::test
