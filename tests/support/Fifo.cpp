#include "support/Fifo.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace doduvadiv::test {

bool makeFifo(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

bool returnsDespiteFifos(const std::function<void()> &work, const QStringList &fifos) {
    const std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    const bool returned = thread->wait(QDeadlineTimer(10000));
    if (!returned) {
        // A writer that comes and goes lets a reader stuck in open() go: it
        // then reads the end of the stream.
        for (const QString &path : fifos) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        thread->wait();
    }
    return returned;
}

} // namespace doduvadiv::test
