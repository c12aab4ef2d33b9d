/*
 * Writes and removes store files and remembers which files are known to decode. A successful write
 * records the file's stat values under its path, and a later check compares them with a fresh
 * stat, so a replaced or changed file stops matching. The table is shared by the whole process and
 * guarded by one mutex, while the stat call itself runs outside the lock.
 */
#include "quiz/StoreFile.h"

#include "base/EventLog.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <sys/stat.h>

namespace doduvadiv::StoreFile {

namespace {
// What identifies one version of a file without reading it.
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0, changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

// Gives nothing for a path that cannot be examined or is not a regular file, such as a directory.
std::optional<FileStamp> stampOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_ctim.tv_sec),
                     qint64(st.st_ctim.tv_nsec)};
}

struct ReadableFiles {
    QMutex mutex;
    QHash<QString, FileStamp> stamps;
};
ReadableFiles &readableFiles() {
    static ReadableFiles files;
    return files;
}

void logSaveFailure(const QString &path, const QString &reason) {
    EventLog::writeShared(QStringLiteral("error: couldn't save %1: %2").arg(QFileInfo(path).fileName(), reason));
}
} // namespace

bool knownReadable(const QString &path) {
    const std::optional<FileStamp> now = stampOf(path);
    ReadableFiles &files = readableFiles();
    QMutexLocker lock(&files.mutex);
    const auto it = files.stamps.constFind(path);
    // False means only that nothing is proven; isUnreadable then reads and decodes the file.
    return now && it != files.stamps.constEnd() && *it == *now;
}

void markReadable(const QString &path, bool readable) {
    // If the file is gone by now there is no stamp, and the old entry is removed even when
    // readable is true.
    const std::optional<FileStamp> now = readable ? stampOf(path) : std::nullopt;
    ReadableFiles &files = readableFiles();
    QMutexLocker lock(&files.mutex);
    if (now)
        files.stamps.insert(path, *now);
    else
        files.stamps.remove(path);
}

bool write(const QString &path, bool unreadable, const QJsonDocument &document, JSON::Format format,
           QString *failure) {
    return write(path, unreadable,
                 document.toJson(format == JSON::Format::Pretty ? QJsonDocument::Indented : QJsonDocument::Compact),
                 failure);
}

bool write(const QString &path, bool unreadable, const QByteArray &bytes, QString *failure) {
    // This has to come before writeBytes, which replaces the old contents. If it fails, the write
    // is not attempted.
    if (!JSON::beforeSave(path, unreadable)) {
        if (failure)
            *failure = QStringLiteral("the unreadable file could not be kept aside");
        return false;
    }
    if (const std::optional<QString> reason = JSON::writeBytes(path, bytes)) {
        // Forgetting the stamp after a failed write makes the next check read the file again.
        markReadable(path, false);
        logSaveFailure(path, *reason);
        if (failure)
            *failure = *reason;
        return false;
    }
    markReadable(path, true);
    return true;
}

bool remove(const QString &path, bool unreadable) {
    if (!JSON::beforeSave(path, unreadable))
        return false;
    markReadable(path, false);
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    logSaveFailure(path, file.errorString());
    return false;
}

} // namespace doduvadiv::StoreFile
