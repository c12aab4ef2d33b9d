#include "sync/CloudSync.h"

#include "base/RegularFile.h"
#include "base/Settings.h"
#include "sync/SyncConflicts.h"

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

using SyncState::Stat;

bool exists(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

// The look right before a file is replaced, trashed or removed: the file
// must still be the version the scan saw (or still be absent).
bool unchanged(const QString &path, const std::optional<QString> &hash, const std::optional<Stat> &seen) {
    if (!hash)
        return !exists(path);
    const std::optional<Stat> now = SyncState::statFile(path);
    if (!now)
        return false;
    if (seen && now->size == seen->size && now->modifiedMs == seen->modifiedMs)
        return true;
    return SyncState::hashFile(path) == hash;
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
    QJsonArray keptOutJson;
    for (const SyncDamage::KeptOut &kept : keptOut)
        keptOutJson.append(QJsonObject{{QStringLiteral("path"), kept.path}, {QStringLiteral("reason"), kept.reason}});
    return QJsonDocument(QJsonObject{{QStringLiteral("pulled"), QJsonArray::fromStringList(pulled)},
                                     {QStringLiteral("pushed"), QJsonArray::fromStringList(pushed)},
                                     {QStringLiteral("merged"), QJsonArray::fromStringList(merged)},
                                     {QStringLiteral("deletedHere"), QJsonArray::fromStringList(deletedHere)},
                                     {QStringLiteral("deletedInCloud"), QJsonArray::fromStringList(deletedInCloud)},
                                     {QStringLiteral("waiting"), waiting},
                                     {QStringLiteral("mergedCopies"), QJsonArray::fromStringList(mergedCopies)},
                                     {QStringLiteral("keptOut"), keptOutJson}})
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

CloudSync::Side CloudSync::scan(const QString &root, const QString &side, const State &old, State &fresh) const {
    const SyncFiles::Walk walked = SyncFiles::walk(root, m_seam);
    if (walked.error)
        throw Failure::files(QStringLiteral("Couldn't read the folder: ") + *walked.error);
    Side result;
    // A link or FIFO in a file's place is no file to copy, but it must not
    // read as that file deleted either: its path sits this pass out.
    for (const QString &path : walked.others)
        if (!SyncFiles::isExcludedPath(path) && !path.section(QLatin1Char('/'), -1).startsWith(QLatin1Char('.')))
            result.blocked.insert(path);
    for (const SyncFiles::WalkedFile &file : walked.files) {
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
                                         Stat{file.size, file.modifiedMs}});
            continue;
        }
        const Stat stat{file.size, file.modifiedMs};
        const std::optional<QString> hash = SyncState::cachedHash(side + QLatin1Char('/') + file.path,
                                                                  QDir(root).filePath(file.path), stat, old.cache,
                                                                  fresh.cache);
        if (!hash) {
            result.blocked.insert(file.path);
            continue;
        }
        result.files.emplace(file.path, *hash);
        result.stats.emplace(file.path, stat);
    }
    return result;
}

// ---- one pass -------------------------------------------------------------------------

namespace {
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
    JSON::StagedWrite staged;
};
} // namespace

class CloudSync::Pass {
public:
    ~Pass() {
        for (Step &step : steps)
            JSON::discardStaged(step.staged);
    }
    QString local;
    QDateTime now;
    State state; // base before the pass (changed only by commit); the fresh cache
    int waiting = 0;
    std::vector<Step> steps;
    QStringList mergedCopies;
    std::vector<SyncDamage::KeptOut> keptOut;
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

    // Paths out of this pass: waiting for a download, or unreadable on a side.
    QSet<QString> held = cloud.waiting;
    held.unite(local.blocked).unite(cloud.blocked);
    std::set<QString> candidates;
    for (const auto *map : {&local.files, &cloud.files, &base})
        for (const auto &entry : *map)
            if (!held.contains(entry.first))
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

    // The bytes of one side's version, only while they still are the version
    // the scan hashed.
    const auto readVersion = [](const QString &file, const QString &hash) -> std::optional<QByteArray> {
        const RegularFileRead read = readRegularFile(file);
        if (read.status != RegularFileRead::Status::Ok || SyncState::hashBytes(read.bytes) != hash)
            return std::nullopt;
        return read.bytes;
    };
    // Writes the cloud copy, unless it moved since the scan. False: declined.
    const auto writeCloud = [&](const QString &path, const QByteArray &bytes, const std::optional<QString> &was) {
        checkCloud();
        const QString target = QDir(m_cloud).filePath(path);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw Failure::files(QStringLiteral("Couldn't create the folder for ") + target);
        JSON::StagedWrite staged;
        if (const std::optional<QString> problem = JSON::stageBytes(target, bytes, staged))
            throw Failure::files(QStringLiteral("Couldn't write %1: %2").arg(target, *problem));
        QString error;
        const std::optional<Stat> seen = statIn(cloud, path);
        switch (JSON::commitStaged(staged, [&] { return unchanged(target, was, seen); }, &error)) {
        case JSON::CommitResult::Committed:
            if (const std::optional<Stat> stat = SyncState::statFile(target))
                pass->state.cache.insert_or_assign(
                    QStringLiteral("C/") + path,
                    Cached{stat->size, QDateTime::fromMSecsSinceEpoch(stat->modifiedMs, Qt::UTC),
                           SyncState::hashBytes(bytes)});
            return true;
        case JSON::CommitResult::Declined:
            return false;
        case JSON::CommitResult::Failed:
            break;
        }
        throw Failure::files(QStringLiteral("Couldn't write %1: %2").arg(target, error));
    };
    const auto stageLocal = [&](Step &step, const QString &path, const QByteArray &bytes) {
        const QString target = QDir(m_local).filePath(path);
        if (const std::optional<QString> problem = JSON::stageBytes(target, bytes, step.staged))
            throw Failure::files(QStringLiteral("Couldn't write %1: %2").arg(target, *problem));
        step.kind = Step::Kind::write;
    };
    const auto keepOut = [&](const QString &path, const QString &reason) { pass->keptOut.push_back({path, reason}); };

    // A file-sync client's conflict copy of a record list or a meeting is
    // merged into its file in the sync folder by the conflict rules, then
    // moved into this computer's trash; the decisions below carry the result
    // here. Every version replaced is kept in the trash first.
    std::sort(cloud.copies.begin(), cloud.copies.end(),
              [](const ConflictCopy &x, const ConflictCopy &y) { return x.path < y.path; });
    for (const ConflictCopy &copy : std::as_const(cloud.copies)) {
        const std::optional<QString> c = hashIn(cloud.files, copy.of);
        if (!c || held.contains(copy.of))
            continue;
        const QString file = QDir(m_cloud).filePath(copy.of);
        const QString copyFile = QDir(m_cloud).filePath(copy.path);
        const std::optional<QByteArray> fileBytes = readVersion(file, *c);
        if (!fileBytes || !SyncDamage::decodes(copy.of, *fileBytes) ||
            !SyncConflicts::mergesCopiesOf(copy.of, *fileBytes))
            continue;
        const RegularFileRead read = readRegularFile(copyFile);
        if (read.status != RegularFileRead::Status::Ok)
            continue;
        if (!SyncDamage::decodes(copy.of, read.bytes)) {
            keepOut(copy.path, SyncDamage::damagedThere);
            continue;
        }
        const QByteArray result = SyncConflicts::merge(*fileBytes, read.bytes, modified(copyFile) > modified(file));
        const QString resultHash = SyncState::hashBytes(result);
        if (resultHash != *c && !SyncFiles::keepInTrash(m_local, copy.of, *fileBytes, now))
            continue;
        if (!SyncFiles::keepInTrash(m_local, copy.path, read.bytes, now))
            continue;
        if (resultHash != *c) {
            if (!writeCloud(copy.of, result, c))
                continue;
            cloud.files.insert_or_assign(copy.of, resultHash);
            if (const std::optional<Stat> stat = SyncState::statFile(file))
                cloud.stats.insert_or_assign(copy.of, *stat);
        }
        checkCloud();
        const QString copyHash = SyncState::hashBytes(read.bytes);
        if (JSON::underSaveLock(copyFile, [&] {
                return unchanged(copyFile, copyHash, copy.stat) &&
                       ::unlink(QFile::encodeName(copyFile).constData()) == 0;
            }))
            pass->mergedCopies.append(copy.path);
    }

    for (const QString &path : candidates) {
        if (m_stepHook)
            m_stepHook(path);
        const std::optional<QString> l = hashIn(local.files, path);
        const std::optional<QString> c = hashIn(cloud.files, path);
        const std::optional<QString> b = hashIn(base, path);
        const QString localFile = QDir(m_local).filePath(path);
        const QString cloudFile = QDir(m_cloud).filePath(path);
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
            const std::optional<QByteArray> localBytes = readVersion(localFile, *l);
            const std::optional<QByteArray> cloudBytes = readVersion(cloudFile, *c);
            if (!localBytes || !cloudBytes)
                continue;
            // A version the app cannot read back never wins.
            if (!SyncDamage::decodes(path, *cloudBytes)) {
                keepOut(path, SyncDamage::damagedThere);
                continue;
            }
            const bool localDamaged = !SyncDamage::decodes(path, *localBytes);
            const bool localWins = b && !localDamaged && modified(localFile) > modified(cloudFile);
            const QByteArray result = localDamaged ? *cloudBytes
                                      : localWins  ? SyncFiles::merge(*localBytes, *cloudBytes)
                                                   : SyncFiles::merge(*cloudBytes, *localBytes);
            const QString resultHash = SyncState::hashBytes(result);
            if (resultHash != *c && !SyncFiles::keepInTrash(m_local, path, *cloudBytes, now))
                continue;
            if (resultHash != *l && !SyncFiles::keepInTrash(m_local, path, *localBytes, now))
                continue;
            if (resultHash != *c && !writeCloud(path, result, c))
                continue;
            if (resultHash != *l)
                stageLocal(step, path, result);
            step.base = resultHash;
            step.listed = Listed::merged;
        } else if (l && c && *b == *c) {
            const std::optional<QByteArray> bytes = readVersion(localFile, *l);
            if (!bytes || !writeCloud(path, *bytes, c))
                continue;
            step.base = l;
            step.listed = Listed::pushed;
        } else if (l && c) { // the base equals the local copy
            const std::optional<QByteArray> bytes = readVersion(cloudFile, *c);
            if (!bytes)
                continue;
            if (!SyncDamage::decodes(path, *bytes)) {
                keepOut(path, SyncDamage::damagedThere);
                continue;
            }
            // The local version goes into the trash before anything replaces it.
            const std::optional<QByteArray> localBytes = readVersion(localFile, *l);
            if (!localBytes || !SyncFiles::keepInTrash(m_local, path, *localBytes, now))
                continue;
            stageLocal(step, path, *bytes);
            step.base = c;
            step.listed = Listed::pulled;
        } else if (l && b == l) {
            step.kind = Step::Kind::trash;
            step.base.reset();
            step.listed = Listed::deletedHere;
        } else if (l) {
            const std::optional<QByteArray> bytes = readVersion(localFile, *l);
            if (!bytes || !writeCloud(path, *bytes, std::nullopt))
                continue;
            step.base = l;
            step.listed = Listed::pushed;
        } else if (c && b == c) {
            // Deleted here: the cloud copy goes, but a copy stays in this trash.
            const std::optional<QByteArray> bytes = readVersion(cloudFile, *c);
            if (!bytes || !SyncFiles::keepInTrash(m_local, path, *bytes, now))
                continue;
            checkCloud();
            const bool removed = JSON::underSaveLock(cloudFile, [&] {
                return unchanged(cloudFile, c, statIn(cloud, path)) &&
                       ::unlink(QFile::encodeName(cloudFile).constData()) == 0;
            });
            if (!removed)
                continue; // the base stays, so a later pass tries again
            pass->state.cache.erase(QStringLiteral("C/") + path);
            step.base.reset();
            step.listed = Listed::deletedInCloud;
        } else if (c) {
            const std::optional<QByteArray> bytes = readVersion(cloudFile, *c);
            if (!bytes)
                continue;
            if (!SyncDamage::decodes(path, *bytes)) {
                keepOut(path, SyncDamage::damagedThere);
                continue;
            }
            stageLocal(step, path, *bytes);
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
    std::map<QString, QString> &base = pass.state.base;
    for (Step &step : pass.steps) {
        const QString target = QDir(pass.local).filePath(step.path);
        const auto stillSeen = [&] { return unchanged(target, step.localHash, step.localStat); };
        if (step.kind == Step::Kind::write) {
            QString error;
            const JSON::CommitResult result = JSON::commitStaged(step.staged, stillSeen, &error);
            if (result == JSON::CommitResult::Declined)
                continue; // changed here since the scan: the next pass decides again
            if (result == JSON::CommitResult::Failed)
                throw Failure::files(QStringLiteral("Couldn't write %1: %2").arg(target, error));
            if (const std::optional<Stat> stat = SyncState::statFile(target); stat && step.base)
                pass.state.cache.insert_or_assign(
                    QStringLiteral("L/") + step.path,
                    Cached{stat->size, QDateTime::fromMSecsSinceEpoch(stat->modifiedMs, Qt::UTC), *step.base});
        } else if (step.kind == Step::Kind::trash) {
            const bool moved = JSON::underSaveLock(
                target, [&] { return stillSeen() && SyncFiles::trash(pass.local, target, step.path, pass.now); });
            if (!moved)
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
    report.keptOut = pass.keptOut;
    SyncDamage::log(report.keptOut);
    return report;
}

bool CloudSync::saveState(const Pass &pass) {
    SyncFiles::emptyTrash(pass.local, pass.now.addSecs(-trashKeepSeconds));
    return SyncState::save(pass.local, pass.state);
}

} // namespace doduvadiv
