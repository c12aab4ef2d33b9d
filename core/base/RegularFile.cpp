#include "base/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace doduvadiv {

namespace {
RegularFileRead unreadable(const QString &reason) {
    RegularFileRead r;
    r.status = RegularFileRead::Status::Unreadable;
    r.error = reason;
    return r;
}

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

RegularFileRead readRegularFile(const QString &path, std::optional<qint64> maxBytes) {
    // Non-blocking, so opening a FIFO returns at once; the type is checked on
    // the open descriptor, so a link cannot be swapped in between.
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        const int code = errno;
        if (code == ENOENT) {
            RegularFileRead r;
            r.status = RegularFileRead::Status::Missing;
            return r;
        }
        return unreadable(errnoText(code));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return unreadable(errnoText(errno));
    if (!S_ISREG(info.st_mode))
        return unreadable(QStringLiteral("not a regular file"));
    const qint64 limit = maxBytes.value_or(-1);
    if (limit >= 0 && qint64(info.st_size) > limit)
        return unreadable(QStringLiteral("larger than %1 bytes").arg(limit));

    RegularFileRead r;
    r.bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return unreadable(errnoText(errno));
        }
        if (n == 0)
            break;
        // A file that grows while it is read is held to the same cap.
        if (limit >= 0 && r.bytes.size() + n > limit)
            return unreadable(QStringLiteral("larger than %1 bytes").arg(limit));
        r.bytes.append(buffer, qsizetype(n));
    }
    r.status = RegularFileRead::Status::Ok;
    return r;
}

} // namespace doduvadiv
