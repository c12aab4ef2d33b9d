/*
 * Appends stamped lines to a log file on a pool with a single worker thread. A write stamps and
 * joins its texts on the caller's thread, offers each raw text to the forwarder, then queues one
 * append. The worker runs the appends in the order queued, so opening, rotating and writing never
 * overlap within one log object. The forwarder and the shared log are process-wide, and one mutex
 * guards both.
 */
#include "base/EventLog.h"

#include "base/Clock.h"
#include "base/JSON.h"

#include <QFile>
#include <QMutex>
#include <QThreadPool>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace doduvadiv {

namespace {
QMutex g_logMutex;
std::function<void(const QString &)> g_forwarder;
std::shared_ptr<EventLog> g_shared;

// Opens the log for appending, owner-only. Never through a link, and never
// anything but a plain file: a link, FIFO or device put in the log's place
// (it may point out of the data folder) is replaced by a new file.
int openLog(const QByteArray &path) {
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK makes a FIFO without a reader fail at
    // once instead of holding up the worker.
    constexpr int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.constData(), flags, 0600);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            // Bits for group and others are dropped from an existing file: 0644 & 0700 leaves
            // 0600.
            if ((info.st_mode & 077) != 0)
                ::fchmod(fd, info.st_mode & 0700);
            return fd;
        }
        if (fd >= 0)
            ::close(fd);
        else if (errno == ENOENT)
            return -1; // no folder
        ::unlink(path.constData());
    }
    return -1;
}

// One write may take only part of the line, so the loop goes on from `done`. On an error the rest
// is dropped without a report.
void writeAll(int fd, const QByteArray &line) {
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void append(const QString &path, const QByteArray &line) {
    const QByteArray name = QFile::encodeName(path);
    int fd = openLog(name);
    if (fd < 0)
        return;
    struct stat info {};
    // The size is checked before the append, so a file of exactly 5,000,000 bytes still grows by
    // one batch. After the rename the old descriptor would still lead to the moved file, hence the
    // close and the second open.
    if (::fstat(fd, &info) == 0 && info.st_size > EventLog::rotationBytes) {
        ::close(fd);
        const QByteArray older = QFile::encodeName(path + QStringLiteral(".1"));
        ::unlink(older.constData());
        ::rename(name.constData(), older.constData());
        fd = openLog(name);
        if (fd < 0)
            return;
    }
    writeAll(fd, line);
    ::close(fd);
}

// Text from outside (a model's reply, a meeting title) cannot start a line
// of its own in the log.
QString oneLine(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\v':
        case '\f':
        case 0x85:
        case 0x2028:
        case 0x2029:
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            break;
        default:
            out += c;
        }
    }
    return out;
}
} // namespace

EventLog::EventLog(const QString &folder)
    : m_path(folder + QStringLiteral("/events.log")), m_queue(std::make_unique<QThreadPool>()) {
    // More than one thread would let appends overtake each other and rotate the file at the same
    // time.
    m_queue->setMaxThreadCount(1);
    m_queue->setObjectName(QStringLiteral("Doduvadiv.log"));
}

EventLog::~EventLog() { m_queue->waitForDone(); }

void EventLog::write(const QString &text) { write(QStringList{text}); }

void EventLog::write(const QStringList &texts) {
    if (texts.isEmpty())
        return;
    const QString stamp = JSON::formatDate(Clock::shared()->now());
    std::function<void(const QString &)> forward;
    {
        // The forwarder is copied and then called without the lock: one that logs through
        // writeShared would otherwise wait for this mutex forever.
        QMutexLocker lock(&g_logMutex);
        forward = g_forwarder;
    }
    QString lines;
    for (const QString &text : texts) {
        if (forward)
            forward(text);
        lines += stamp + QLatin1Char(' ') + oneLine(text) + QLatin1Char('\n');
    }
    m_queue->start([path = m_path, bytes = lines.toUtf8()] { append(path, bytes); });
}

void EventLog::flush() { m_queue->waitForDone(); }

void EventLog::setForwarder(std::function<void(const QString &)> forwarder) {
    QMutexLocker lock(&g_logMutex);
    g_forwarder = std::move(forwarder);
}

std::shared_ptr<EventLog> EventLog::shared() {
    QMutexLocker lock(&g_logMutex);
    return g_shared;
}

void EventLog::setShared(std::shared_ptr<EventLog> log) {
    QMutexLocker lock(&g_logMutex);
    g_shared = std::move(log);
}

void EventLog::writeShared(const QString &text) {
    // The local pointer keeps the log alive through the write, even if setShared replaces it
    // meanwhile.
    if (const std::shared_ptr<EventLog> log = shared())
        log->write(text);
}

} // namespace doduvadiv
