#pragma once
// A load for the benches that measure under one: busy child processes on the
// cores the bench may run on, so on the cores of the program it starts.

#include <QFile>
#include <QList>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace doduvadiv::bench {

// Processes running on the whole machine now (the median of a few looks), this bench included.
inline double runningNow() {
    QList<double> looks;
    for (int i = 0; i < 9; ++i) {
        QFile stat(QStringLiteral("/proc/stat"));
        if (stat.open(QIODevice::ReadOnly))
            for (const QByteArray &line : stat.readAll().split('\n'))
                if (line.startsWith("procs_running "))
                    looks.append(line.mid(14).trimmed().toDouble() - 1);
        QThread::msleep(20);
    }
    if (looks.isEmpty())
        return 0;
    std::sort(looks.begin(), looks.end());
    return looks[looks.size() / 2];
}

// Busy child processes on the cores this bench may run on (so on the cores
// of the program it starts): with what already runs there (the machine's
// running processes, by those cores' share of it), a load of twice those cores.
class BusyLoad {
public:
    BusyLoad() {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        const int online = int(sysconf(_SC_NPROCESSORS_ONLN));
        m_cores = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : online;
        m_already = runningNow() * m_cores / std::max(online, 1);
        const int wanted = std::max(0, int(2 * m_cores - m_already + 0.5));
        for (int i = 0; i < wanted; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                // Ends with the bench, however the bench ends.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() == 1)
                    _exit(0);
                for (;;)
                    asm volatile("" ::: "memory"); // spins, and is not optimised away
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~BusyLoad() {
        for (pid_t child : m_children)
            ::kill(child, SIGKILL);
        for (pid_t child : m_children)
            waitpid(child, nullptr, 0);
    }
    int cores() const { return m_cores; }
    int processes() const { return int(m_children.size()); }
    double already() const { return m_already; }

private:
    int m_cores = 0;
    double m_already = 0;
    std::vector<pid_t> m_children;
};

} // namespace doduvadiv::bench
