#include "records/MeetingFolder.h"

#include "base/ThreadPools.h"
#include "records/MeetingDecoder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace doduvadiv::MeetingFiles {

namespace {

// Names whose extension is exactly "json" (".json" alone is a hidden file without one).
bool isMeetingName(const QString &name) { return name.size() > 5 && name.endsWith(QLatin1String(".json")); }

Identity identityOf(const struct stat &st) {
    return Identity{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1'000'000'000 + qint64(st.st_mtim.tv_nsec),
                    quint64(st.st_ino), quint64(st.st_dev)};
}

// Why a file of this kind and size is not read; empty when it may be.
QString problemOf(const struct stat &st, qint64 maxBytes) {
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    if (qint64(st.st_size) > maxBytes)
        return QStringLiteral("larger than %1 bytes").arg(maxBytes);
    return {};
}

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// A pool thread's read buffer, kept from file to file so reading a folder
// does not fault in fresh pages for every file; given back after a large one.
// It holds MeetingDecoder::padding bytes past the file's end.
class ReadBuffer {
public:
    char *reserve(qint64 size) {
        const size_t need = size_t(size) + size_t(MeetingDecoder::padding);
        if (m_capacity < need || m_capacity > std::max(need, kKept)) {
            m_capacity = std::max(need, size_t(256 * 1024));
            m_data = std::make_unique_for_overwrite<char[]>(m_capacity);
        }
        return m_data.get();
    }
    void release() {
        if (m_capacity > kKept) {
            m_data.reset();
            m_capacity = 0;
        }
    }

private:
    static constexpr size_t kKept = 8 * 1024 * 1024;
    std::unique_ptr<char[]> m_data;
    size_t m_capacity = 0;
};

thread_local ReadBuffer t_buffer;

} // namespace

std::vector<Listed> list(const QString &directory, qint64 maxBytes) {
    std::vector<Listed> out;
    const QByteArray folder = QFile::encodeName(directory) + '/';
    const QStringList names =
        QDir(directory).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    out.reserve(size_t(names.size()));
    for (const QString &name : names) {
        if (!isMeetingName(name))
            continue;
        struct stat st {};
        if (::stat((folder + QFile::encodeName(name)).constData(), &st) != 0) {
            // A link that leads nowhere is no file at all; a loop is a fault worth naming.
            if (const int code = errno; code != ENOENT)
                out.push_back(Listed{name, Identity{}, errnoText(code)});
            continue;
        }
        out.push_back(Listed{name, identityOf(st), problemOf(st, maxBytes)});
    }
    return out;
}

std::optional<Identity> identity(const QString &path, qint64 maxBytes) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !problemOf(st, maxBytes).isEmpty())
        return std::nullopt;
    return identityOf(st);
}

namespace {
// The file open for reading, as a regular file within the cap: its
// descriptor (closed by the caller), or -1 with `result` saying why (a file
// gone meanwhile leaves it Changed).
int openRegular(const QString &path, qint64 maxBytes, struct stat &st, Read &result) {
    // Non-blocking, so a FIFO swapped in since the listing returns at once;
    // the type is checked on the open descriptor.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) {
            result.status = Read::Status::Unreadable;
            result.error = errnoText(errno);
        }
        return -1;
    }
    QString problem = ::fstat(fd, &st) != 0 ? errnoText(errno) : problemOf(st, maxBytes);
    if (!problem.isEmpty()) {
        ::close(fd);
        result.status = Read::Status::Unreadable;
        result.error = std::move(problem);
        return -1;
    }
    return fd;
}
} // namespace

Read read(const QString &path, qint64 maxBytes) {
    Read result;
    struct stat before {};
    const int fd = openRegular(path, maxBytes, before, result);
    if (fd < 0)
        return result;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    const qint64 size = qint64(before.st_size);
    char *bytes = t_buffer.reserve(size);
    qint64 got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes + got, size_t(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.status = Read::Status::Unreadable;
            result.error = errnoText(errno);
            return result;
        }
        if (n == 0)
            break;
        got += n;
    }
    // Whole, and the same file from start to end; otherwise it is read again next time.
    char extra;
    struct stat after {};
    if (got != size || ::read(fd, &extra, 1) != 0 || ::fstat(fd, &after) != 0 ||
        !(identityOf(after) == identityOf(before)))
        return result;
    result.status = Read::Status::Ok;
    result.bytes = QByteArrayView(bytes, size);
    result.identity = identityOf(before);
    return result;
}

Read readStart(const QString &path, qint64 maxBytes, const std::function<bool(QByteArrayView)> &enough,
               QByteArray *ending) {
    Read result;
    struct stat st {};
    const int fd = openRegular(path, maxBytes, st, result);
    if (fd < 0)
        return result;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    const qint64 size = qint64(st.st_size);
    if (ending) {
        ending->resize(qsizetype(std::min<qint64>(size, 16)));
        if (::pread(fd, ending->data(), size_t(ending->size()), off_t(size - ending->size())) != ending->size()) {
            result.status = Read::Status::Unreadable;
            return result;
        }
    }
    char *bytes = t_buffer.reserve(size);
    qint64 got = 0;
    for (qint64 piece = 16 * 1024; got < size; piece *= 2) {
        const ssize_t n = ::pread(fd, bytes + got, size_t(std::min(piece, size - got)), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
        if (enough(QByteArrayView(bytes, got)))
            break;
    }
    result.status = Read::Status::Ok;
    result.bytes = QByteArrayView(bytes, got);
    result.identity = identityOf(st);
    return result;
}

void trim() { t_buffer.release(); }

QThreadPool &pool() {
    static QThreadPool &pool = ThreadPools::create(std::max(2, QThread::idealThreadCount()));
    return pool;
}

} // namespace doduvadiv::MeetingFiles
