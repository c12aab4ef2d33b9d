#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace doduvadiv::SyncFiles {

// The file-level rules of the folder sync: which files take part, the JSON
// list merge, conflict copies, placeholders, the sync trash and the walker.
// Plain functions; any thread.

// ---- which files take part ---------------------------------------------------

// Whole relative paths that stay on each computer.
const QStringList &localOnly();
// Caught by the localOnly, prefix or suffix rules (not the hidden or
// conflict-copy ones, which need the name and its folder).
bool isExcludedPath(const QString &relativePath);
// The name another client gives a file it has not downloaded yet stands for:
// ".<name>.icloud", "<name>.nextcloud", "<name>.owncloud". Absent otherwise.
std::optional<QString> placeholderTarget(const QString &fileName);
// "<stem> <n>.<ext>" beside "<stem>.<ext>", and the file-sync clients'
// "<stem>.sync-conflict-<…>.<ext>" and "<stem> (… conflicted copy …).<ext>"
// beside it: left in place for the user, never synced.
bool isConflictCopy(const QString &name, const QSet<QString> &siblings);

// ---- merge ----------------------------------------------------------------------

// Two JSON lists of records with "id": the winner's records, then the other's
// whose id (as text: "7" = 7) the winner lacks; pretty-printed with sorted
// keys. Anything else gives the winner's bytes unchanged.
QByteArray merge(const QByteArray &winner, const QByteArray &other);

// ---- the sync trash -----------------------------------------------------------

inline const QString trashFolder = QStringLiteral("sync-trash");
// "2026-03-04T09-15-00Z"
QString trashTimeFolder(const QDateTime &now);
// A free place for `relativePath` in this pass's time folder: the path itself,
// else "<stem> 2.<ext>", "<stem> 3.<ext>"… Absent when none is free.
std::optional<QString> trashDestination(const QString &localFolder, const QString &relativePath, const QDateTime &now);
// Moves a local file into the trash. False when it could not be moved: the
// file then stays where it is (never removed instead).
bool trash(const QString &localFolder, const QString &file, const QString &relativePath, const QDateTime &now);
// Keeps a copy of one version in the trash before it is replaced or removed.
// False when the copy could not be written.
bool keepInTrash(const QString &localFolder, const QString &relativePath, const QByteArray &bytes, const QDateTime &now);
// Removes time folders whose name says they are older than the cutoff (the
// name is the pass's time; a folder's creation date is not kept on every file
// system). Failures are ignored.
void emptyTrash(const QString &localFolder, const QDateTime &olderThan);

// ---- the walker -------------------------------------------------------------------

struct WalkedFile {
    QString path;   // relative, "/"-separated
    QString folder; // relative folder, "" at the root
    QString name;
    qint64 size = 0;
    qint64 modifiedMs = 0;
};
struct Walk {
    std::vector<WalkedFile> files;                  // regular files, links not followed
    std::map<QString, QSet<QString>> siblings;      // folder → names of its regular files
    QStringList others;                             // links, FIFOs, sockets, devices: never synced
    QStringList unnamable;                          // names that are not valid UTF-8: left alone
    std::optional<QString> error;                   // set: the tree could not be walked whole
};
// A test seam: called with each folder's relative path before it is read; a
// returned text fails the walk there as if the folder could not be read.
using WalkSeam = std::function<std::optional<QString>(const QString &folder)>;
// Every item below `root`, at any depth. Any folder that cannot be read fails
// the whole walk: a side seen in part must never look like deletions.
Walk walk(const QString &root, const WalkSeam &seam = {});

} // namespace doduvadiv::SyncFiles
