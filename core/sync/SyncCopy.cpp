/*
 * Reads, copies, replaces and removes files below a root by opening the parent folder and then
 * acting on the last name through that folder's descriptor. A write takes two steps that share a
 * Staged record: stageCopy or stageBytes fills a dot file beside the target, then commit checks
 * the target and renames the stage over it; discard drops a stage that won't be committed.
 * Replacing, trashing and removing run their last check and the change itself inside
 * JSON::underSaveLock. Changed tells the caller the files are not as it expected, Failed that an
 * operation went wrong.
 */
#include "sync/SyncCopy.h"

#include "base/JSON.h"
#include "sync/SyncFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace doduvadiv::SyncCopy {

namespace {
// 1 MiB: the size of one read, and so also the smallest full run of zeros stageCopy looks for.
constexpr qsizetype chunkBytes = 1 << 20;

// Must be called before anything else can change errno; stageCopy therefore takes the text before
// it calls drop().
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A name without a slash gives "", which openFolder takes as the root itself.
QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}
QByteArray nameOf(const QString &path) { return QFile::encodeName(path.section(QLatin1Char('/'), -1)); }

// Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
SyncState::Stat statFrom(const struct stat &info) {
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000};
}

// A link is looked at itself, not its target, so it fails the S_ISREG test like a folder does.
std::optional<SyncState::Stat> regularAt(int folder, const QByteArray &name) {
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return statFrom(info);
}

Fd openRegular(int folder, const QByteArray &name) {
    // O_NONBLOCK: a FIFO swapped into a file's place must not hang the pass.
    Fd fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    // The type is checked on the open descriptor, so the answer is about the very file that will
    // be read, even if the name has been given to another since.
    if (fd.valid() && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)))
        return Fd();
    return fd;
}

// True with n at 0 means the end of the file. A read may return less than the buffer holds, so
// callers use n and not buffer.size().
bool readChunk(int fd, QByteArray &buffer, ssize_t &n) {
    do
        n = ::read(fd, buffer.data(), size_t(buffer.size()));
    while (n < 0 && errno == EINTR);
    return n >= 0;
}

// Reads from the descriptor's current offset to the end, so it needs a freshly opened one to give
// the hash of the whole file.
std::optional<QString> hashFd(int fd) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(chunkBytes, Qt::Uninitialized);
    for (ssize_t n = 0;;) {
        if (!readChunk(fd, buffer, n))
            return std::nullopt;
        if (n == 0)
            return QString::fromLatin1(hash.result().toHex());
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
}

// Compares the block with itself shifted by one byte: if the first byte is 0 and each byte equals
// the next, all are 0. For n = 3, bytes 0 and 1 are compared with bytes 1 and 2.
bool allZero(const char *bytes, qsizetype n) {
    return n > 0 && bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size_t(n - 1)) == 0;
}

// Returns the problem, or nothing on success. One write may take only part of the bytes, so the
// loop goes on from `done`.
std::optional<QString> writeAll(int fd, const char *bytes, qsizetype n) {
    for (qsizetype done = 0; done < n;) {
        const ssize_t w = ::write(fd, bytes + done, size_t(n - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return w < 0 ? errnoText() : QStringLiteral("nothing was written");
        done += w;
    }
    return std::nullopt;
}

// A new stage file in `folder` beside `name`, for bytes the caller writes.
Fd createStage(int folder, const QByteArray &name, QString &stage, QString &error) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString random = QString::number(QRandomGenerator::system()->generate64(), 16).right(12);
        // For "tasks.json" this is ".tasks.json.", up to 12 hex digits and ".tmp".
        stage = QLatin1Char('.') + QFile::decodeName(name) + QLatin1Char('.') + random + QStringLiteral(".tmp");
        // O_EXCL refuses a name that exists, even as a link, so a stage never writes into another
        // file. Mode 0600 keeps it private to the owner until finishStage applies the target's
        // mode.
        Fd fd(::openat(folder, QFile::encodeName(stage).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600));
        if (fd.valid())
            return fd;
        // Only a taken name is worth another random one; any other error would come back on each
        // try.
        if (errno != EEXIST) {
            error = errnoText();
            stage.clear();
            return Fd();
        }
    }
    error = QStringLiteral("couldn't name a staged file beside ") + QFile::decodeName(name);
    stage.clear();
    return Fd();
}

// A replaced file keeps its mode; the staged bytes reach the disk before any rename.
std::optional<QString> finishStage(int folder, const QByteArray &name, int fd) {
    struct stat existing {};
    // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
    // With no regular file at the name, the stage stays at 0600.
    if (::fstatat(folder, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0)
        return errnoText();
    if (::fdatasync(fd) != 0)
        return errnoText();
    return std::nullopt;
}

Result failed(const QString &error) { return {Outcome::Failed, error}; }
Result changed() { return {Outcome::Changed, {}}; }
} // namespace

void Fd::reset() {
    if (m_fd >= 0)
        ::close(m_fd);
    // Without this a second reset, or the destructor, would close a number the system may have
    // handed to another file by then.
    m_fd = -1;
}

bool isPlainRelativePath(const QString &path) {
    if (path.isEmpty())
        return false;
    // Empty parts also catch misplaced slashes: "/a", "a/" and "a//b" each split into at least
    // one.
    for (const QStringView part : QStringView(path).split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

Folder openFolder(const QString &root, const QString &relativeFolder, bool create, mode_t mode) {
    Folder result;
    // Opened without O_NOFOLLOW, so the root itself may be a link; the rule against links starts
    // with the first component below it.
    Fd fd(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        result.error = errnoText() + QStringLiteral(": ") + root;
        return result;
    }
    // Needed before the walk, because SkipEmptyParts would quietly read "/a" as "a", and ".."
    // would climb out of the root.
    if (!relativeFolder.isEmpty() && !isPlainRelativePath(relativeFolder)) {
        result.error = QStringLiteral("not a plain path: ") + relativeFolder;
        result.notFolder = true;
        return result;
    }
    QString walked;
    for (const QString &part : relativeFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += (walked.isEmpty() ? QString() : QStringLiteral("/")) + part;
        const QByteArray name = QFile::encodeName(part);
        int next = ::openat(fd.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST is no error: another process or thread may have made the folder since the
            // first open. The open that follows decides whether it really is a folder.
            if (::mkdirat(fd.get(), name.constData(), mode) != 0 && errno != EEXIST) {
                result.error = errnoText() + QStringLiteral(": ") + walked;
                return result;
            }
            next = ::openat(fd.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // O_NOFOLLOW and O_DIRECTORY turn a link or a plain file into one of these two codes.
            // Callers use the flag to answer Changed instead of Failed.
            result.notFolder = errno == ELOOP || errno == ENOTDIR;
            result.error = (result.notFolder ? QStringLiteral("not a folder") : errnoText()) + QStringLiteral(": ") + walked;
            return result;
        }
        // The parent's descriptor is closed only now, after the child was opened from it. For
        // "a/b", "a" is opened from the root and "b" from "a".
        fd = Fd(next);
    }
    result.fd = std::move(fd);
    return result;
}

Fd openFile(const QString &root, const QString &path) {
    if (!isPlainRelativePath(path))
        return Fd();
    const Folder folder = openFolder(root, folderOf(path));
    if (!folder.fd.valid())
        return Fd();
    return openRegular(folder.fd.get(), nameOf(path));
}

std::optional<SyncState::Stat> statOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return statFrom(info);
}

std::optional<SyncState::Stat> statAt(const QString &root, const QString &path) {
    if (!isPlainRelativePath(path))
        return std::nullopt;
    const Folder folder = openFolder(root, folderOf(path));
    if (!folder.fd.valid())
        return std::nullopt;
    return regularAt(folder.fd.get(), nameOf(path));
}

std::optional<QString> hashAt(const QString &root, const QString &path) {
    const Fd fd = openFile(root, path);
    return fd.valid() ? hashFd(fd.get()) : std::nullopt;
}

bool existsAt(const QString &root, const QString &path) {
    if (!isPlainRelativePath(path))
        return true; // never "absent": nothing may be written there
    const Folder folder = openFolder(root, folderOf(path));
    if (!folder.fd.valid())
        return folder.notFolder || errno != ENOENT;
    struct stat info {};
    // Only ENOENT counts as absent. A name that could not be looked at, for example for lack of
    // permission, is reported as taken.
    return ::fstatat(folder.fd.get(), nameOf(path).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

std::optional<QByteArray> readVersion(const QString &root, const QString &path, const QString &hash, qint64 maxBytes) {
    const Fd fd = openFile(root, path);
    const std::optional<SyncState::Stat> stat = fd.valid() ? statOf(fd.get()) : std::nullopt;
    if (!stat || stat->size > maxBytes)
        return std::nullopt;
    QByteArray bytes;
    QByteArray buffer(chunkBytes, Qt::Uninitialized);
    for (ssize_t n = 0;;) {
        if (!readChunk(fd.get(), buffer, n))
            return std::nullopt;
        if (n == 0)
            break;
        // Checked again because the file may have grown since its size was read; this bounds the
        // memory used.
        if (bytes.size() + n > maxBytes)
            return std::nullopt;
        bytes.append(buffer.constData(), n);
    }
    // The hash is taken over the bytes just read, so a file saved halfway through the read is
    // refused and not returned as a mix of two versions.
    if (SyncState::hashBytes(bytes) != hash)
        return std::nullopt;
    return bytes;
}

void discard(Staged &staged) {
    if (staged.stage.isEmpty())
        return;
    const Folder folder = openFolder(staged.root, folderOf(staged.path));
    if (folder.fd.valid())
        ::unlinkat(folder.fd.get(), QFile::encodeName(staged.stage).constData(), 0);
    // Cleared even when the folder could not be opened or the unlink failed, so a later discard
    // does not try again.
    staged.stage.clear();
}

Result stageCopy(const QString &fromRoot, const QString &fromPath, const QString &toRoot, const QString &toPath,
                 const QString &expectedHash, Staged &staged, mode_t folderMode) {
    // A stage left from an earlier call is removed first, so one Staged can be reused without
    // leaving its file behind.
    discard(staged);
    const Fd source = openFile(fromRoot, fromPath);
    if (!source.valid() || !isPlainRelativePath(toPath))
        return changed();
    // Folders made here stay even when the copy is dropped afterwards.
    const Folder folder = openFolder(toRoot, folderOf(toPath), true, folderMode);
    if (!folder.fd.valid())
        return folder.notFolder ? changed()
                                : failed(QStringLiteral("Couldn't create the folder for %1: %2")
                                             .arg(QDir(toRoot).filePath(toPath), folder.error));
    const QByteArray name = nameOf(toPath);
    QString error;
    QString stage;
    Fd out = createStage(folder.fd.get(), name, stage, error);
    if (!out.valid())
        return failed(QStringLiteral("Couldn't write %1: %2").arg(QDir(toRoot).filePath(toPath), error));
    // Until `staged` is filled at the end, the caller doesn't know the stage's name, so each early
    // return after this point has to call it.
    const auto drop = [&] { ::unlinkat(folder.fd.get(), QFile::encodeName(stage).constData(), 0); };
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(chunkBytes, Qt::Uninitialized);
    qint64 size = 0;
    bool hole = false;
    for (ssize_t n = 0;;) {
        // A source that can't be read to its end is treated like one that changed; Failed is kept
        // for trouble on the target side.
        if (!readChunk(source.get(), buffer, n)) {
            drop();
            return changed();
        }
        if (n == 0)
            break;
        // Zeros are hashed too, even when they are not written: the hash is of the content, not of
        // how it is stored.
        hash.addData(QByteArrayView(buffer.constData(), n));
        size += n;
        // Runs of zeros stay holes, so a sparse file stays sparse.
        if (allZero(buffer.constData(), n)) {
            hole = true;
            // `size` already includes this chunk, so the next write lands right after it. After 1
            // MiB of data and 1 MiB of zeros the offset is 2 MiB.
            if (::lseek(out.get(), off_t(size), SEEK_SET) < 0) {
                error = errnoText();
                drop();
                return failed(QStringLiteral("Couldn't write %1: %2").arg(QDir(toRoot).filePath(toPath), error));
            }
            continue;
        }
        hole = false;
        if (std::optional<QString> problem = writeAll(out.get(), buffer.constData(), n)) {
            drop();
            return failed(QStringLiteral("Couldn't write %1: %2").arg(QDir(toRoot).filePath(toPath), *problem));
        }
    }
    // Seeking alone doesn't lengthen a file. If 2 MiB of data are followed by a last 1 MiB of
    // zeros, the stage would end at 2 MiB without this; when data came last, the length is already
    // right.
    if (hole && ::ftruncate(out.get(), off_t(size)) != 0) {
        error = errnoText();
        drop();
        return failed(QStringLiteral("Couldn't write %1: %2").arg(QDir(toRoot).filePath(toPath), error));
    }
    // Known only after the last byte, which is why the bytes go to a stage and not to the target.
    if (QString::fromLatin1(hash.result().toHex()) != expectedHash) {
        drop();
        return changed();
    }
    if (std::optional<QString> problem = finishStage(folder.fd.get(), name, out.get())) {
        drop();
        return failed(QStringLiteral("Couldn't write %1: %2").arg(QDir(toRoot).filePath(toPath), *problem));
    }
    // Filled only on success; on each other return `staged` is still empty from the discard above.
    staged = Staged{toRoot, toPath, stage, expectedHash};
    return {Outcome::Done, {}};
}

Result stageBytes(const QString &toRoot, const QString &path, const QByteArray &bytes, Staged &staged,
                  mode_t folderMode) {
    discard(staged);
    if (!isPlainRelativePath(path))
        return changed();
    const Folder folder = openFolder(toRoot, folderOf(path), true, folderMode);
    if (!folder.fd.valid())
        return folder.notFolder ? changed()
                                : failed(QStringLiteral("Couldn't create the folder for %1: %2")
                                             .arg(QDir(toRoot).filePath(path), folder.error));
    const QByteArray name = nameOf(path);
    QString error;
    QString stage;
    Fd out = createStage(folder.fd.get(), name, stage, error);
    if (out.valid()) {
        std::optional<QString> problem = writeAll(out.get(), bytes.constData(), bytes.size());
        if (!problem)
            problem = finishStage(folder.fd.get(), name, out.get());
        // Success returns from here; a problem from either step removes the stage and is reported
        // below.
        if (!problem) {
            staged = Staged{toRoot, path, stage, SyncState::hashBytes(bytes)};
            return {Outcome::Done, {}};
        }
        ::unlinkat(folder.fd.get(), QFile::encodeName(stage).constData(), 0);
        error = *problem;
    }
    return failed(QStringLiteral("Couldn't write %1: %2").arg(QDir(toRoot).filePath(path), error));
}

// Uses up the stage whatever the outcome: `staged.stage` is empty afterwards, so another try needs
// a new stage.
Committed commit(Staged &staged, const StillValid &stillValid) {
    Committed result;
    if (staged.stage.isEmpty()) {
        result.error = QStringLiteral("nothing staged");
        return result;
    }
    const Folder folder = openFolder(staged.root, folderOf(staged.path));
    if (!folder.fd.valid()) {
        // The folder went or became a link since the stage was written.
        staged.stage.clear();
        result.outcome = Outcome::Changed;
        return result;
    }
    const QByteArray name = nameOf(staged.path);
    const QByteArray stage = QFile::encodeName(staged.stage);
    JSON::underSaveLock(QDir(staged.root).filePath(staged.path), [&] {
        // The check and the rename share one hold of the lock, so a save that takes it can't land
        // between them and be overwritten. An empty `stillValid` skips the check.
        if (stillValid && !stillValid(folder.fd.get(), name)) {
            result.outcome = Outcome::Changed;
            return false;
        }
        if (::renameat(folder.fd.get(), stage.constData(), folder.fd.get(), name.constData()) != 0) {
            result.error = errnoText();
            return false;
        }
        result.outcome = Outcome::Done;
        result.stat = regularAt(folder.fd.get(), name);
        result.seenAtMs = QDateTime::currentMSecsSinceEpoch();
        return true;
    });
    // After a rename the stage's name is gone already. The outcome starts as Failed, so a declined
    // check and a failed rename both end here.
    if (result.outcome != Outcome::Done)
        ::unlinkat(folder.fd.get(), stage.constData(), 0);
    staged.stage.clear();
    return result;
}

bool unchangedAt(int folder, const QByteArray &name, const std::optional<QString> &hash,
                 const std::optional<SyncState::Stat> &seen) {
    struct stat info {};
    // No hash means the file was absent, and only ENOENT proves it still is; another error counts
    // as changed.
    if (!hash)
        return ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    const std::optional<SyncState::Stat> now = regularAt(folder, name);
    if (!now)
        return false;
    // Equal size and time spare reading the file. If either differs the bytes decide, so a file
    // that was only touched still counts as unchanged.
    if (seen && now->size == seen->size && now->modifiedMs == seen->modifiedMs)
        return true;
    const Fd fd = openRegular(folder, name);
    // A failed read gives no hash, which never equals the one set here, so it counts as changed.
    return fd.valid() && hashFd(fd.get()) == hash;
}

namespace {
// The trash place of `path` for this pass, relative to the local root.
std::optional<QString> trashPlace(const QString &localRoot, const QString &path, const QDateTime &now) {
    const std::optional<QString> destination = SyncFiles::trashDestination(localRoot, path, now);
    if (!destination)
        return std::nullopt;
    const QString prefix = QDir(localRoot).filePath(QString());
    // The closing slash matters to the prefix test: with root "/a", the path "/ab/x" must not
    // pass. It also makes the remainder start without a slash, as isPlainRelativePath demands.
    const QString root = prefix.endsWith(QLatin1Char('/')) ? prefix : prefix + QLatin1Char('/');
    if (!destination->startsWith(root))
        return std::nullopt;
    return destination->mid(root.size());
}
} // namespace

bool keepInTrash(const QString &fromRoot, const QString &path, const QString &hash, const QString &localRoot,
                 const QDateTime &now) {
    const std::optional<QString> place = trashPlace(localRoot, path, now);
    if (!place)
        return false;
    Staged staged;
    // Also false when the source is no longer the version `hash`, so the trash never gets other
    // bytes under this name.
    if (stageCopy(fromRoot, path, localRoot, *place, hash, staged).outcome != Outcome::Done)
        return false;
    const Folder folder = openFolder(localRoot, folderOf(*place));
    // Linked, not renamed: a file that took the name meanwhile is never replaced.
    const bool kept = folder.fd.valid() && ::linkat(folder.fd.get(), QFile::encodeName(staged.stage).constData(),
                                                    folder.fd.get(), nameOf(*place).constData(), 0) == 0;
    // After a successful link the file has two names, and this removes only the stage's; the trash
    // keeps the content. After a failed one it removes the copy itself.
    discard(staged);
    return kept;
}

bool moveToTrash(const QString &localRoot, const QString &path, const QDateTime &now, const StillValid &stillValid) {
    const std::optional<QString> place = trashPlace(localRoot, path, now);
    if (!place)
        return false;
    // Both folders are opened before the lock is taken, so the trash folders may be created even
    // if `stillValid` then declines.
    const Folder to = openFolder(localRoot, folderOf(*place), true);
    const Folder from = openFolder(localRoot, folderOf(path));
    if (!to.fd.valid() || !from.fd.valid())
        return false;
    const QByteArray name = nameOf(path);
    return JSON::underSaveLock(QDir(localRoot).filePath(path), [&] {
        if (stillValid && !stillValid(from.fd.get(), name))
            return false;
        const QByteArray placeName = nameOf(*place);
        // linkat fails when the name is taken, where a rename would replace the file there. The
        // original keeps its name until the link exists, so the content has a name throughout.
        if (::linkat(from.fd.get(), name.constData(), to.fd.get(), placeName.constData(), 0) != 0)
            return false;
        // If the old name can't be removed, the new one is taken back, so that false still means
        // the file is where it was.
        if (::unlinkat(from.fd.get(), name.constData(), 0) != 0) {
            ::unlinkat(to.fd.get(), placeName.constData(), 0);
            return false;
        }
        return true;
    });
}

bool removeFile(const QString &root, const QString &path, const StillValid &stillValid) {
    const Folder folder = openFolder(root, folderOf(path));
    if (!folder.fd.valid())
        return false;
    const QByteArray name = nameOf(path);
    return JSON::underSaveLock(QDir(root).filePath(path), [&] {
        // `stillValid` runs first, and a refusal leaves the file alone; an empty one lets the
        // removal go ahead. A file that is already gone gives false, as the unlink fails. Nothing
        // is kept here, so a caller that wants a copy has to call keepInTrash before.
        return (!stillValid || stillValid(folder.fd.get(), name)) && ::unlinkat(folder.fd.get(), name.constData(), 0) == 0;
    });
}

} // namespace doduvadiv::SyncCopy
