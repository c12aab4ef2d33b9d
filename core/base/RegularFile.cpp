/*
 * Reads a whole file, or just its beginning, through one shared loop that the two public functions
 * enter with different rules for a file over the cap. The path is opened once, and the type check,
 * size check and reads all use that descriptor. Status Ok is set last, so bytes count only once
 * the loop has ended normally.
 */
#include "base/RegularFile.h"

#include <QFile>

#include <algorithm>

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

// Closes the descriptor on every return path of readPlainFile; a negative one, from a failed open,
// is left alone.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// What a file longer than the cap gets: refused, or read up to the cap.
enum class Over { Refuse, Cut };

RegularFileRead readPlainFile(const QString &path, std::optional<qint64> maxBytes, Over over) {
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
    // -1 stands for no cap.
    const qint64 limit = maxBytes.value_or(-1);
    if (over == Over::Refuse && limit >= 0 && qint64(info.st_size) > limit)
        return unreadable(QStringLiteral("larger than %1 bytes").arg(limit));

    RegularFileRead r;
    // The size only reserves memory: reading goes on until read() returns 0 or a cap stops it.
    r.bytes.reserve(qsizetype(limit >= 0 ? std::min<qint64>(info.st_size, limit) : info.st_size));
    char buffer[65536];
    for (;;) {
        size_t wanted = sizeof buffer;
        if (over == Over::Cut) {
            // With a cap of 100000, a long regular file is typically read as 65536 and then 34464
            // bytes, after which no room is left.
            const qint64 room = limit - r.bytes.size();
            if (room <= 0) {
                // One byte past the cap tells a longer file from one that ends exactly there,
                // which keeps cut false.
                char probe;
                ssize_t more;
                while ((more = ::read(file.fd, &probe, 1)) < 0 && errno == EINTR) {
                }
                r.cut = more > 0;
                break;
            }
            wanted = size_t(std::min<qint64>(room, qint64(sizeof buffer)));
        }
        const ssize_t n = ::read(file.fd, buffer, wanted);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return unreadable(errnoText(errno));
        }
        if (n == 0)
            break;
        // A file that grows while it is read is held to the same cap.
        if (over == Over::Refuse && limit >= 0 && r.bytes.size() + n > limit)
            return unreadable(QStringLiteral("larger than %1 bytes").arg(limit));
        r.bytes.append(buffer, qsizetype(n));
    }
    r.status = RegularFileRead::Status::Ok;
    return r;
}
} // namespace

RegularFileRead readRegularFile(const QString &path, std::optional<qint64> maxBytes) {
    return readPlainFile(path, maxBytes, Over::Refuse);
}

RegularFileRead readRegularFileStart(const QString &path, qint64 maxBytes) {
    // A negative cap becomes 0, since Cut needs a real limit.
    return readPlainFile(path, std::max<qint64>(maxBytes, 0), Over::Cut);
}

} // namespace doduvadiv
