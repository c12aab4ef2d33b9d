#include "sync/CloudSync.h"

#include "base/RegularFile.h"
#include "base/Settings.h"
#include "sync/SyncConflicts.h"
#include "sync/SyncCopy.h"
#include "sync/SyncDamage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace doduvadiv {

namespace {
constexpr qint64 trashKeepSeconds = 2592000; // 30 days
constexpr int safetyStopMinimum = 6;
// A stage file in the shared folder may be another computer's pass at work.
constexpr qint64 staleCloudStageMs = 10 * 60 * 1000;
const QString syncFolderKey = QStringLiteral("syncFolder");
const QString outsideText = QStringLiteral("Choose a folder outside Doduvadiv's data folder.");
// Folders made in the shared folder: readable as the user's umask allows, like the client's own.
constexpr mode_t cloudFolderMode = 0777;

using SyncState::Stat;

bool exists(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

struct FolderId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FolderId &) const = default;
};
std::optional<FolderId> folderId(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderId{info.st_dev, info.st_ino};
}

bool inside(const QString &path, const QString &folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool isLink(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The side's name in the texts of held paths.
QString sideName(const QString &side) {
    return side == QLatin1String("C") ? QStringLiteral("sync folder") : QStringLiteral("data folder");
}
} // namespace

// ---- report and failures ----------------------------------------------------------

int CloudSync::Report::newMeetings() const {
    int n = 0;
    for (const QString &path : pulled)
        if (path.startsWith(QLatin1String("meetings/")))
            ++n;
    return n;
}

QByteArray CloudSync::Report::toJson() const {
    QJsonArray heldList;
    for (const HeldPaths::Held &h : held)
        heldList.append(QJsonObject{{QStringLiteral("path"), h.path}, {QStringLiteral("reason"), h.reason}});
    return QJsonDocument(QJsonObject{{QStringLiteral("pulled"), QJsonArray::fromStringList(pulled)},
                                     {QStringLiteral("pushed"), QJsonArray::fromStringList(pushed)},
                                     {QStringLiteral("merged"), QJsonArray::fromStringList(merged)},
                                     {QStringLiteral("deletedHere"), QJsonArray::fromStringList(deletedHere)},
                                     {QStringLiteral("deletedInCloud"), QJsonArray::fromStringList(deletedInCloud)},
                                     {QStringLiteral("waiting"), waiting},
                                     {QStringLiteral("mergedCopies"), QJsonArray::fromStringList(mergedCopies)},
                                     {QStringLiteral("held"), heldList}})
        .toJson(QJsonDocument::Compact);
}

CloudSync::Failure CloudSync::Failure::tooManyDeletions(int count) {
    return Failure(Kind::tooManyDeletions, count, QStringLiteral("%1 files disappeared at once").arg(count));
}
CloudSync::Failure CloudSync::Failure::iCloudOff() {
    return Failure(Kind::iCloudOff, 0, QStringLiteral("The sync folder isn't available on this computer."));
}
CloudSync::Failure CloudSync::Failure::files(const QString &description) {
    return Failure(Kind::files, 0, description);
}

// ---- folders ------------------------------------------------------------------------

QString CloudSync::iCloudDrive() { return Settings::string(syncFolderKey); }

QString CloudSync::defaultFolder(const std::optional<QString> &workspaceID) {
    QString folder = QDir(iCloudDrive()).filePath(QStringLiteral("Doduvadiv"));
    if (workspaceID)
        folder += QStringLiteral("/workspaces/") + *workspaceID;
    return folder;
}

bool CloudSync::isAvailable() {
    const QString folder = iCloudDrive();
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

bool CloudSync::hasCloudData(const std::optional<QString> &workspaceID) {
    return !iCloudDrive().isEmpty() && exists(QDir(defaultFolder(workspaceID)).filePath(QStringLiteral("meetings")));
}

QDateTime CloudSync::modified(const QString &path) {
    if (const std::optional<Stat> stat = SyncState::statFile(path))
        return QDateTime::fromMSecsSinceEpoch(stat->modifiedMs, Qt::UTC);
    return QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2, Qt::UTC);
}

CloudSync::CloudSync(QString local, QString cloud, std::optional<QString> available)
    : m_local(std::move(local)), m_cloud(std::move(cloud)),
      m_available(available.value_or(QFileInfo(m_cloud).absolutePath())) {}

// ---- scanning -------------------------------------------------------------------------

namespace {
std::optional<SyncState::Stat> settledOrNothing(const SyncState::Stat &stat, qint64 seenAtMs) {
    return SyncState::settled(stat, seenAtMs) ? std::optional<SyncState::Stat>(stat) : std::nullopt;
}
} // namespace

CloudSync::Side CloudSync::scan(const QString &root, const QString &side, const State &old, State &fresh) const {
    // Before any attribute is read: what the cache may keep is judged against it.
    const qint64 seenAtMs = QDateTime::currentMSecsSinceEpoch();
    const SyncFiles::Walk walked = SyncFiles::walk(root, m_seam);
    if (walked.error)
        throw Failure::files(QStringLiteral("Couldn't read the folder: ") + *walked.error);
    Side result;
    const QString where = sideName(side);
    for (const auto &[folder, names] : walked.siblings)
        if (!folder.isEmpty())
            result.folders.insert(folder);
    // A link or FIFO in a file's place is no file to copy, but it must not
    // read as that file deleted either: its path sits this pass out. Nothing
    // below a link is read or written, so its whole tree does.
    for (const QString &path : walked.others) {
        result.nonFolders.insert(path);
        if (SyncFiles::isExcludedPath(path) || path.section(QLatin1Char('/'), -1).startsWith(QLatin1Char('.')))
            continue;
        result.blocked.insert(path);
        result.held.holdTree(path, isLink(QDir(root).filePath(path))
                                       ? QStringLiteral("%1 is a link in the %2; links are not followed").arg(path, where)
                                       : QStringLiteral("%1 is not a regular file in the %2").arg(path, where));
    }
    for (const SyncFiles::WalkedFile &file : walked.files) {
        result.nonFolders.insert(file.path);
        if (file.name.startsWith(QLatin1Char('.'))) {
            if (JSON::isStageName(file.name))
                result.stale.append(file.path);
            else if (const std::optional<QString> target = SyncFiles::placeholderTarget(file.name)) {
                const QString path = file.folder.isEmpty() ? *target : file.folder + QLatin1Char('/') + *target;
                if (!SyncFiles::isExcludedPath(path))
                    result.waiting.insert(path);
            }
            continue;
        }
        // A not-yet-downloaded file must never look deleted.
        if (const std::optional<QString> target = SyncFiles::placeholderTarget(file.name)) {
            const QString path = file.folder.isEmpty() ? *target : file.folder + QLatin1Char('/') + *target;
            if (!SyncFiles::isExcludedPath(path))
                result.waiting.insert(path);
            continue;
        }
        if (SyncFiles::isExcludedPath(file.path))
            continue;
        if (SyncFiles::isConflictCopy(file.name, walked.siblings.at(file.folder))) {
            if (const std::optional<QString> of = SyncConflicts::copyOf(file.name, walked.siblings.at(file.folder)))
                result.copies.push_back({file.path, file.folder.isEmpty() ? *of : file.folder + QLatin1Char('/') + *of,
                                         settledOrNothing(Stat{file.size, file.modifiedMs}, seenAtMs)});
            continue;
        }
        const Stat stat{file.size, file.modifiedMs};
        const std::optional<QString> hash = SyncState::cachedHash(side + QLatin1Char('/') + file.path,
                                                                  QDir(root).filePath(file.path), stat, seenAtMs,
                                                                  old.cache, fresh.cache);
        if (!hash) {
            result.blocked.insert(file.path);
            result.held.hold(file.path, QStringLiteral("%1 couldn't be read in the %2").arg(file.path, where));
            continue;
        }
        result.files.emplace(file.path, *hash);
        // A save in the same step of the file's clock, at the same size, would
        // pass for this one: such a file is hashed again before it is replaced.
        if (const std::optional<Stat> kept = settledOrNothing(stat, seenAtMs))
            result.stats.emplace(file.path, *kept);
    }
    return result;
}

// ---- one pass -------------------------------------------------------------------------

namespace {
bool hasBelow(const std::map<QString, QString> &map, const QString &folder) {
    const QString prefix = folder + QLatin1Char('/');
    const auto it = map.lower_bound(prefix);
    return it != map.end() && it->first.startsWith(prefix);
}

// A file, link or FIFO on one side where the other has a folder (or the base
// has files below it): nothing below it can be compared, so none of it may
// read as deleted or be written through it.
void holdNonFolders(const CloudSync::Side &side, const CloudSync::Side &other, const QString &where,
                    const std::map<QString, QString> &base, HeldPaths &held) {
    for (const QString &path : side.nonFolders) {
        if (SyncFiles::isExcludedPath(path) || SyncFiles::isExcludedPath(path + QLatin1Char('/')))
            continue;
        if (other.folders.contains(path) || hasBelow(base, path))
            held.holdTree(path, QStringLiteral("%1 is not a folder in the %2").arg(path, where));
    }
}

enum class Listed { none, pulled, pushed, merged, deletedHere, deletedInCloud };

// One path's outcome, applied in path order by the commit: a local change
// (a staged write or a move into the trash) waits for it, the rest is done.
struct Step {
    enum class Kind { done, write, trash } kind = Kind::done;
    QString path;
    Listed listed = Listed::none;
    std::optional<QString> base;      // the base afterwards; absent: entry removed
    std::optional<QString> localHash; // the local version the scan saw (absent: none)
    std::optional<Stat> localStat;
    SyncCopy::Staged staged;
};

// The cache entry of a file a pass just wrote, from the attributes read under
// the save lock, kept only when a later write cannot share them.
void cacheCommitted(SyncState::State &state, const QString &key, const SyncCopy::Committed &done, const QString &hash) {
    state.cache.erase(key);
    if (done.stat && SyncState::settled(*done.stat, done.seenAtMs))
        state.cache.insert_or_assign(
            key, SyncState::Cached{done.stat->size, QDateTime::fromMSecsSinceEpoch(done.stat->modifiedMs, Qt::UTC), hash});
}
} // namespace

class CloudSync::Pass {
public:
    ~Pass() {
        for (Step &step : steps)
            SyncCopy::discard(step.staged);
    }
    QString local;
    QDateTime now;
    State state; // base before the pass (changed only by commit); the fresh cache
    int waiting = 0;
    std::vector<HeldPaths::Held> held;
    std::vector<Step> steps;
    QStringList mergedCopies;
    std::vector<HeldPaths::Held> damaged; // also held; logged in the words the log has for them
};

CloudSync::Report CloudSync::run(const QDateTime &now) {
    const std::shared_ptr<Pass> pass = prepare(now);
    return commit(*pass);
}

std::shared_ptr<CloudSync::Pass> CloudSync::prepare(const QDateTime &now) {
    if (!QFileInfo(m_available).isDir())
        throw Failure::iCloudOff();
    const QString localRoot = QFileInfo(m_local).canonicalFilePath();
    if (localRoot.isEmpty())
        throw Failure::files(QStringLiteral("The data folder is missing: ") + m_local);
    // The sync folder must not hold the data folder or lie inside it: each pass
    // would copy its own copies.
    const QString cloudAbsolute = QFileInfo(m_cloud).absoluteFilePath();
    const QString availableRoot = QFileInfo(m_available).canonicalFilePath();
    if (inside(cloudAbsolute, localRoot) || inside(availableRoot, localRoot) || inside(localRoot, availableRoot) ||
        inside(localRoot, cloudAbsolute))
        throw Failure::files(outsideText);
    if (!QDir().mkpath(m_cloud) || !QFileInfo(m_cloud).isDir())
        throw Failure::files(QStringLiteral("Couldn't create the folder ") + m_cloud);
    const std::optional<FolderId> cloudId = folderId(m_cloud);
    const auto checkCloud = [&] {
        if (!cloudId || folderId(m_cloud) != cloudId)
            throw Failure::files(QStringLiteral("The sync folder moved during the pass: ") + m_cloud);
    };

    auto pass = std::make_shared<Pass>();
    pass->local = m_local;
    pass->now = now;
    const State old = SyncState::read(m_local);
    pass->state.base = old.base;
    pass->state.lastSync = old.lastSync;
    Side local = scan(m_local, QStringLiteral("L"), old, pass->state);
    Side cloud = scan(m_cloud, QStringLiteral("C"), old, pass->state);
    checkCloud();

    // Stage files left by a killed pass: ours always, the shared folder's once
    // they are old enough not to be another computer's pass at work.
    for (const QString &path : std::as_const(local.stale))
        QFile::remove(QDir(m_local).filePath(path));
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    for (const QString &path : std::as_const(cloud.stale)) {
        const QString file = QDir(m_cloud).filePath(path);
        if (const std::optional<Stat> stat = SyncState::statFile(file); stat && nowMs - stat->modifiedMs > staleCloudStageMs)
            QFile::remove(file);
    }

    for (const QString &path : std::as_const(cloud.waiting))
        download(QDir(m_cloud).filePath(path));
    pass->waiting = int(cloud.waiting.size());

    std::map<QString, QString> &base = pass->state.base;
    if (cloud.files.empty() && cloud.waiting.isEmpty() && cloud.blocked.isEmpty())
        base.clear();

    // Paths out of this pass: waiting for a download, unreadable or no file on
    // a side, or below an item that is no folder where the other side has one.
    HeldPaths held;
    holdNonFolders(local, cloud, sideName(QStringLiteral("L")), base, held);
    holdNonFolders(cloud, local, sideName(QStringLiteral("C")), base, held);
    held.add(local.held);
    held.add(cloud.held);
    for (const QString &path : std::as_const(cloud.waiting))
        held.hold(path);
    pass->held = held.reported();
    std::set<QString> candidates;
    for (const auto *map : {&local.files, &cloud.files, &base})
        for (const auto &entry : *map)
            if (!held.holds(entry.first))
                candidates.insert(entry.first);

    const auto hashIn = [](const std::map<QString, QString> &map, const QString &path) -> std::optional<QString> {
        const auto it = map.find(path);
        return it == map.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    const auto statIn = [](const Side &side, const QString &path) -> std::optional<Stat> {
        const auto it = side.stats.find(path);
        return it == side.stats.end() ? std::nullopt : std::optional<Stat>(it->second);
    };

    int vanished = 0;
    for (const QString &path : candidates) {
        const std::optional<QString> l = hashIn(local.files, path);
        if (l && !cloud.files.count(path) && hashIn(base, path) == l)
            ++vanished;
    }
    if (vanished >= safetyStopMinimum && int(local.files.size()) < 2 * vanished)
        throw Failure::tooManyDeletions(vanished);

    // The bytes of one side's version for a merge, only while they still are
    // the version the scan hashed; a file too large for a list is never read whole.
    const auto readVersion = [](const QString &root, const QString &path, const QString &hash) {
        return SyncCopy::readVersion(root, path, hash, maxJSONFileBytes);
    };
    const auto fail = [](const SyncCopy::Result &result) {
        if (result.outcome == SyncCopy::Outcome::Failed)
            throw Failure::files(result.error);
        return result.outcome == SyncCopy::Outcome::Done;
    };
    // Renames a staged cloud copy into place unless the target moved since the
    // scan. False: declined.
    const auto commitCloud = [&](const QString &path, SyncCopy::Staged &staged, const std::optional<QString> &was) {
        checkCloud();
        const std::optional<Stat> seen = statIn(cloud, path);
        const SyncCopy::Committed done = SyncCopy::commit(staged, [&](int folder, const QByteArray &name) {
            return SyncCopy::unchangedAt(folder, name, was, seen);
        });
        if (done.outcome == SyncCopy::Outcome::Failed)
            throw Failure::files(
                QStringLiteral("Couldn't write %1: %2").arg(QDir(m_cloud).filePath(path), done.error));
        if (done.outcome != SyncCopy::Outcome::Done)
            return false;
        cacheCommitted(pass->state, QStringLiteral("C/") + path, done, staged.hash);
        return true;
    };
    // Streams the local version into the cloud. False: declined.
    const auto writeCloud = [&](const QString &path, const QString &hash, const std::optional<QString> &was) {
        checkCloud();
        SyncCopy::Staged staged;
        if (!fail(SyncCopy::stageCopy(m_local, path, m_cloud, path, hash, staged, cloudFolderMode)))
            return false;
        return commitCloud(path, staged, was);
    };
    const auto writeCloudBytes = [&](const QString &path, const QByteArray &bytes, const std::optional<QString> &was) {
        checkCloud();
        SyncCopy::Staged staged;
        if (!fail(SyncCopy::stageBytes(m_cloud, path, bytes, staged, cloudFolderMode)))
            return false;
        return commitCloud(path, staged, was);
    };
    // Stages the cloud version beside the local file. False: declined.
    const auto stageLocal = [&](Step &step, const QString &path, const QString &hash) {
        if (!fail(SyncCopy::stageCopy(m_cloud, path, m_local, path, hash, step.staged)))
            return false;
        step.kind = Step::Kind::write;
        return true;
    };
    const auto stageLocalBytes = [&](Step &step, const QString &path, const QByteArray &bytes) {
        if (!fail(SyncCopy::stageBytes(m_local, path, bytes, step.staged)))
            return false;
        step.kind = Step::Kind::write;
        return true;
    };
    const auto keepOut = [&](const QString &path) {
        pass->damaged.push_back({path, path + QLatin1Char(' ') + SyncDamage::damagedThere});
    };
    // A version of a file the app decodes that does not decode is never
    // pulled: the path is kept out, its base and the local version stay.
    // True also when the version changed since the scan (the next pass looks again).
    const auto damagedThere = [&](const QString &path, const QString &hash) {
        if (!SyncDamage::isDecodedByApp(path))
            return false;
        const std::optional<QByteArray> bytes = readVersion(m_cloud, path, hash);
        if (!bytes)
            return true;
        if (SyncDamage::decodes(path, *bytes))
            return false;
        keepOut(path);
        return true;
    };

    // A file-sync client's conflict copy of a record list or a meeting is
    // merged into its file in the sync folder by the conflict rules, then
    // moved into this computer's trash; the decisions below carry the result
    // here. Every version replaced is kept in the trash first.
    std::sort(cloud.copies.begin(), cloud.copies.end(),
              [](const ConflictCopy &x, const ConflictCopy &y) { return x.path < y.path; });
    for (const ConflictCopy &copy : std::as_const(cloud.copies)) {
        const std::optional<QString> c = hashIn(cloud.files, copy.of);
        if (!c || held.holds(copy.of) || held.holds(copy.path))
            continue;
        const std::optional<QByteArray> fileBytes = readVersion(m_cloud, copy.of, *c);
        if (!fileBytes || !SyncDamage::decodes(copy.of, *fileBytes) ||
            !SyncConflicts::mergesCopiesOf(copy.of, *fileBytes))
            continue;
        const std::optional<QString> copyHash = SyncCopy::hashAt(m_cloud, copy.path);
        const std::optional<QByteArray> copyBytes =
            copyHash ? readVersion(m_cloud, copy.path, *copyHash) : std::nullopt;
        if (!copyBytes)
            continue;
        if (!SyncDamage::decodes(copy.of, *copyBytes)) {
            keepOut(copy.path);
            continue;
        }
        const std::optional<Stat> fileNow = SyncCopy::statAt(m_cloud, copy.of);
        const std::optional<Stat> copyNow = SyncCopy::statAt(m_cloud, copy.path);
        if (!fileNow || !copyNow)
            continue;
        const QByteArray result = SyncConflicts::merge(*fileBytes, *copyBytes, copyNow->modifiedMs > fileNow->modifiedMs);
        const QString resultHash = SyncState::hashBytes(result);
        if (resultHash != *c && !SyncCopy::keepInTrash(m_cloud, copy.of, *c, m_local, now))
            continue;
        if (!SyncCopy::keepInTrash(m_cloud, copy.path, *copyHash, m_local, now))
            continue;
        if (resultHash != *c) {
            if (!writeCloudBytes(copy.of, result, c))
                continue;
            cloud.files.insert_or_assign(copy.of, resultHash);
            cloud.stats.erase(copy.of); // just written, not settled: guards hash it
        }
        checkCloud();
        if (SyncCopy::removeFile(m_cloud, copy.path, [&](int folder, const QByteArray &name) {
                return SyncCopy::unchangedAt(folder, name, copyHash, copy.stat);
            }))
            pass->mergedCopies.append(copy.path);
    }

    for (const QString &path : candidates) {
        if (m_stepHook)
            m_stepHook(path);
        const std::optional<QString> l = hashIn(local.files, path);
        const std::optional<QString> c = hashIn(cloud.files, path);
        const std::optional<QString> b = hashIn(base, path);
        Step step;
        step.path = path;
        step.localHash = l;
        step.localStat = statIn(local, path);
        step.base = b;

        if (l && c && *l == *c) {
            step.base = l;
        } else if (l && c && (!b || (*b != *c && *b != *l))) {
            // Changed on both sides: the later copy wins (the cloud's on a tie
            // or without a base); every version that is replaced and differs
            // from the base is kept in the trash first.
            const std::optional<Stat> localNow = SyncCopy::statAt(m_local, path);
            const std::optional<Stat> cloudNow = SyncCopy::statAt(m_cloud, path);
            if (!localNow || !cloudNow)
                continue;
            const bool localWins = b && localNow->modifiedMs > cloudNow->modifiedMs;
            // Lists are merged in memory; anything larger than a list resolves
            // to the winner's file, streamed.
            std::optional<QByteArray> result;
            QString resultHash = localWins ? *l : *c;
            if (localNow->size <= maxJSONFileBytes && cloudNow->size <= maxJSONFileBytes) {
                const std::optional<QByteArray> localBytes = readVersion(m_local, path, *l);
                const std::optional<QByteArray> cloudBytes = readVersion(m_cloud, path, *c);
                if (!localBytes || !cloudBytes)
                    continue;
                // A version the app cannot read back never wins.
                if (!SyncDamage::decodes(path, *cloudBytes)) {
                    keepOut(path);
                    continue;
                }
                if (!SyncDamage::decodes(path, *localBytes))
                    result = *cloudBytes;
                else
                    result = localWins ? SyncFiles::merge(*localBytes, *cloudBytes)
                                       : SyncFiles::merge(*cloudBytes, *localBytes);
                resultHash = SyncState::hashBytes(*result);
            }
            if (resultHash != *c && !SyncCopy::keepInTrash(m_cloud, path, *c, m_local, now))
                continue;
            if (resultHash != *l && !SyncCopy::keepInTrash(m_local, path, *l, m_local, now))
                continue;
            if (resultHash != *c && !(result ? writeCloudBytes(path, *result, c) : writeCloud(path, *l, c)))
                continue;
            if (resultHash != *l && !(result ? stageLocalBytes(step, path, *result) : stageLocal(step, path, *c)))
                continue;
            step.base = resultHash;
            step.listed = Listed::merged;
        } else if (l && c && *b == *c) {
            if (!writeCloud(path, *l, c))
                continue;
            step.base = l;
            step.listed = Listed::pushed;
        } else if (l && c) { // the base equals the local copy
            if (damagedThere(path, *c))
                continue;
            // The local version goes into the trash before anything replaces it.
            if (!SyncCopy::keepInTrash(m_local, path, *l, m_local, now))
                continue;
            if (!stageLocal(step, path, *c))
                continue;
            step.base = c;
            step.listed = Listed::pulled;
        } else if (l && b == l) {
            step.kind = Step::Kind::trash;
            step.base.reset();
            step.listed = Listed::deletedHere;
        } else if (l) {
            if (!writeCloud(path, *l, std::nullopt))
                continue;
            step.base = l;
            step.listed = Listed::pushed;
        } else if (c && b == c) {
            // Deleted here: the cloud copy goes, but a copy stays in this trash.
            if (!SyncCopy::keepInTrash(m_cloud, path, *c, m_local, now))
                continue;
            checkCloud();
            const bool removed = SyncCopy::removeFile(m_cloud, path, [&](int folder, const QByteArray &name) {
                return SyncCopy::unchangedAt(folder, name, c, statIn(cloud, path));
            });
            if (!removed)
                continue; // the base stays, so a later pass tries again
            pass->state.cache.erase(QStringLiteral("C/") + path);
            step.base.reset();
            step.listed = Listed::deletedInCloud;
        } else if (c) {
            if (damagedThere(path, *c) || !stageLocal(step, path, *c))
                continue;
            step.base = c;
            step.listed = Listed::pulled;
        } else {
            step.base.reset();
        }
        pass->steps.push_back(std::move(step));
    }
    return pass;
}

CloudSync::Report CloudSync::commit(Pass &pass) {
    Report report = commitFiles(pass);
    saveState(pass);
    return report;
}

CloudSync::Report CloudSync::commitFiles(Pass &pass) {
    Report report;
    report.waiting = pass.waiting;
    report.held = pass.held;
    std::map<QString, QString> &base = pass.state.base;
    for (Step &step : pass.steps) {
        const SyncCopy::StillValid stillSeen = [&](int folder, const QByteArray &name) {
            return SyncCopy::unchangedAt(folder, name, step.localHash, step.localStat);
        };
        if (step.kind == Step::Kind::write) {
            const SyncCopy::Committed done = SyncCopy::commit(step.staged, stillSeen);
            if (done.outcome == SyncCopy::Outcome::Changed)
                continue; // changed here since the scan: the next pass decides again
            if (done.outcome == SyncCopy::Outcome::Failed)
                throw Failure::files(
                    QStringLiteral("Couldn't write %1: %2").arg(QDir(pass.local).filePath(step.path), done.error));
            // The attributes of the bytes committed, read under the save lock:
            // a save landing right after must read as a change.
            if (step.base)
                cacheCommitted(pass.state, QStringLiteral("L/") + step.path, done, *step.base);
        } else if (step.kind == Step::Kind::trash) {
            if (!SyncCopy::moveToTrash(pass.local, step.path, pass.now, stillSeen))
                continue; // kept in place, base unchanged
            pass.state.cache.erase(QStringLiteral("L/") + step.path);
        }
        if (step.base)
            base.insert_or_assign(step.path, *step.base);
        else
            base.erase(step.path);
        switch (step.listed) {
        case Listed::pulled: report.pulled.append(step.path); break;
        case Listed::pushed: report.pushed.append(step.path); break;
        case Listed::merged: report.merged.append(step.path); break;
        case Listed::deletedHere: report.deletedHere.append(step.path); break;
        case Listed::deletedInCloud: report.deletedInCloud.append(step.path); break;
        case Listed::none: break;
        }
    }
    pass.state.lastSync = pass.now;
    report.mergedCopies = pass.mergedCopies;
    report.held.insert(report.held.end(), pass.damaged.begin(), pass.damaged.end());
    SyncDamage::log(pass.damaged);
    return report;
}

bool CloudSync::saveState(const Pass &pass) {
    SyncFiles::emptyTrash(pass.local, pass.now.addSecs(-trashKeepSeconds));
    return SyncState::save(pass.local, pass.state);
}

} // namespace doduvadiv
