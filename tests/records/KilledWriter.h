#pragma once

// Kills a child process that saves one file over and over, at random moments,
// and tells which version it was writing. The child reports each save on
// standard output, unbuffered: "s <n>" before version n, "d <n>" after it.

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace doduvadiv::test {

inline void reportSave(char what, int version) {
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%c %d\n", what, version);
    // One write per line, so a kill never leaves half a report behind.
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, size_t(n));
}

struct KilledSave {
    int started = -1;  // the last version the child began to save
    int finished = -1; // the last version it reported saved
    bool insideSave() const { return started > finished; }
};

// Starts this test binary with `arguments` (its child mode), waits for the
// first finished save, kills it with SIGKILL after a random 0..maxDelayMs and
// reads its reports.
inline KilledSave killWhileSaving(const QStringList &arguments, int maxDelayMs) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    KilledSave result;
    if (!child.waitForStarted())
        return result;
    QByteArray out;
    while (!out.contains("d 0\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(20000);
        out += child.readAllStandardOutput();
    }
    const int delay = int(QRandomGenerator::global()->bounded(maxDelayMs + 1));
    if (delay > 0)
        QTest::qSleep(delay);
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    out += child.readAllStandardOutput();
    for (const QByteArray &line : out.split('\n')) {
        if (line.size() < 3)
            continue;
        const int version = line.mid(2).toInt();
        if (line.startsWith("s "))
            result.started = version;
        else if (line.startsWith("d "))
            result.finished = version;
    }
    return result;
}

} // namespace doduvadiv::test
