#pragma once

#include "sync/SyncState.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <utility>

namespace doduvadiv::SyncCopy {

// How the folder sync reads and writes files below its two roots: every
// component below a root is opened from its folder's descriptor and never
// followed when it is a link, so no read or write leaves the folder, whatever
// was swapped in since the scan. Copies stream through a fixed buffer into a
// stage file beside the target, hashing as they go; nothing is held whole.
// Plain functions; any thread.

// An open descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset();

private:
    int m_fd = -1;
};

// Whether a relative path can name a file below a root: no empty, "." or
// ".." component, no leading "/".
bool isPlainRelativePath(const QString &path);

// The folder `relativeFolder` ("" for the root) below `root`, opened one
// component at a time without following a link. `create`: missing folders are
// made with `mode`. Invalid with `error` set on failure; `notFolder` when a
// component is a link, file or other non-folder.
struct Folder {
    Fd fd;
    QString error;
    bool notFolder = false;
};
Folder openFolder(const QString &root, const QString &relativeFolder, bool create = false, mode_t mode = 0700);

// The file `path` below `root`, regular and not a link, opened for reading
// (never blocking on a FIFO). Invalid when it is anything else or missing.
Fd openFile(const QString &root, const QString &path);
std::optional<SyncState::Stat> statOf(int fd);
// Attributes and hash of `path` below `root`, no link followed.
std::optional<SyncState::Stat> statAt(const QString &root, const QString &path);
std::optional<QString> hashAt(const QString &root, const QString &path);
// Whether anything (a file, folder, link…) has the name.
bool existsAt(const QString &root, const QString &path);

// The file's bytes while they are still the version `hash`, at most
// `maxBytes` of them (a larger file gives nothing).
std::optional<QByteArray> readVersion(const QString &root, const QString &path, const QString &hash, qint64 maxBytes);

// A file written whole beside its target, waiting to be renamed over it.
struct Staged {
    QString root;
    QString path;  // the target, relative to root
    QString stage; // the stage file's name in the target's folder; empty when none
    QString hash;  // of the staged bytes
};
// Removes the stage file; nothing when there is none.
void discard(Staged &staged);

enum class Outcome { Done, Changed, Failed };
struct Result {
    Outcome outcome = Outcome::Failed;
    QString error;
};
// Streams `fromPath` below `fromRoot` into a stage file beside `toPath` below
// `toRoot`, hashing as it reads. Changed (nothing staged) when the source is
// no longer the version `expectedHash` or is gone, or when a folder on the way
// to the target is not a folder.
Result stageCopy(const QString &fromRoot, const QString &fromPath, const QString &toRoot, const QString &toPath,
                 const QString &expectedHash, Staged &staged, mode_t folderMode = 0700);
// The same from bytes in memory (a merged list).
Result stageBytes(const QString &toRoot, const QString &path, const QByteArray &bytes, Staged &staged,
                  mode_t folderMode = 0700);

// Renames the staged file over its target under the lock every save of the
// target takes, once `stillValid` (given the target's folder and name) agrees.
// The target's attributes are read under that same lock, so they are those of
// the bytes committed and never of a save that lands right after.
struct Committed {
    Outcome outcome = Outcome::Failed; // Changed: declined, staged file removed
    QString error;
    std::optional<SyncState::Stat> stat;
    qint64 seenAtMs = 0; // a moment under the lock, for SyncState::settled
};
using StillValid = std::function<bool(int folder, const QByteArray &name)>;
Committed commit(Staged &staged, const StillValid &stillValid);

// The look right before a file is replaced, trashed or removed: it is still
// the version the scan saw (size and time, else its bytes), or still absent.
bool unchangedAt(int folder, const QByteArray &name, const std::optional<QString> &hash,
                 const std::optional<SyncState::Stat> &seen);

// Keeps a copy of one version of `path` below `fromRoot` in the local sync
// trash of this pass, streamed. False when it could not be kept.
bool keepInTrash(const QString &fromRoot, const QString &path, const QString &hash, const QString &localRoot,
                 const QDateTime &now);
// Moves the local file into the trash once `stillValid` agrees, under the
// target's save lock; never replaces anything in the trash. False: left in place.
bool moveToTrash(const QString &localRoot, const QString &path, const QDateTime &now, const StillValid &stillValid);
// Removes `path` below `root` under its save lock once `stillValid` agrees.
bool removeFile(const QString &root, const QString &path, const StillValid &stillValid);

} // namespace doduvadiv::SyncCopy
