#pragma once

#include "base/Error.h"
#include "base/JSON.h"
#include "sync/HeldPaths.h"
#include "sync/SyncFiles.h"
#include "sync/SyncState.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

// One pass of the folder sync between the local data folder and its folder
// in the sync folder, a three-way comparison per file against the base kept in
// "sync-state.json".
//
// A pass is split in two so that no store saves stale memory over a pulled
// file: `prepare` (any thread; the app runs it on the thread pool) scans,
// hashes, resolves, writes the cloud side and stages every local change
// beside its target; `commit` (the thread that owns the stores, the main
// thread in the app) renames the staged files into place after looking at
// each target once more, moves trashed files, and writes the state. `run`
// does both in the calling thread.
class CloudSync {
public:
    using State = SyncState::State;
    using Cached = SyncState::Cached;

    struct Report {
        QStringList pulled;
        QStringList pushed;
        QStringList merged;
        QStringList deletedHere;
        QStringList deletedInCloud;
        int waiting = 0;
        QStringList mergedCopies; // a client's conflict copies, merged and trashed
        // Paths kept out of the pass and why ("meetings is not a folder in the
        // sync folder", "tasks.json is damaged in the sync folder"): the
        // "Couldn't sync" lines.
        std::vector<HeldPaths::Held> held;
        bool changedHere() const { return !pulled.isEmpty() || !merged.isEmpty() || !deletedHere.isEmpty(); }
        int newMeetings() const;
        QByteArray toJson() const; // one compact line
    };

    class Failure : public Error {
    public:
        enum class Kind { tooManyDeletions, iCloudOff, files };
        static Failure tooManyDeletions(int count);
        static Failure iCloudOff();
        static Failure files(const QString &description);
        Kind kind() const { return m_kind; }
        int count() const { return m_count; }

    private:
        Failure(Kind kind, int count, QString description)
            : Error(std::move(description)), m_kind(kind), m_count(count) {}
        Kind m_kind;
        int m_count = 0;
    };

    // A prepared pass waiting for its commit. Staged files it still holds are
    // removed when it is dropped.
    class Pass;

    // `available`: the folder that must exist for a pass to run; by default
    // the one that directly holds `cloud`.
    CloudSync(QString local, QString cloud, std::optional<QString> available = std::nullopt);

    const QString &local() const { return m_local; }
    const QString &cloud() const { return m_cloud; }

    Report run(const QDateTime &now);
    std::shared_ptr<Pass> prepare(const QDateTime &now);
    // `commitFiles`, then `saveState`.
    static Report commit(Pass &pass);
    // The renames and trash moves: the part that must run where the stores live.
    static Report commitFiles(Pass &pass);
    // Writes the state a committed pass leaves and empties old trash. Any
    // thread: for a large folder the state file runs to hundreds of KB, so the
    // app writes it on the pool; the next pass must not start before it is done.
    static bool saveState(const Pass &pass);

    // A file-sync client's conflict copy beside its file.
    struct ConflictCopy {
        QString path; // the copy
        QString of;   // its file
        std::optional<SyncState::Stat> stat; // only where it stands for the content (settled)
    };
    struct Side {
        std::map<QString, QString> files; // path → hash
        QSet<QString> waiting;            // placeholders of files not yet here
        QSet<QString> blocked;            // seen but unreadable or no file: kept out of the pass
        HeldPaths held;                   // why, and whole folders kept out
        QSet<QString> folders;            // every folder seen
        QSet<QString> nonFolders;         // every other item seen (files, links, FIFOs…)
        QStringList stale;                // stage files a killed pass left
        // What the walk saw of each file whose attributes stand for its content
        // (settled): a guard may skip hashing only those.
        std::map<QString, SyncState::Stat> stats;
        std::vector<ConflictCopy> copies;
    };
    // Throws Failure when the side cannot be walked whole.
    Side scan(const QString &root, const QString &side, const State &old, State &fresh) const;
    static void download(const QString &path) { Q_UNUSED(path) } // the sync client fetches files itself
    static QDateTime modified(const QString &path);

    // The folder the user chose (computer-level "syncFolder"), or empty.
    static QString iCloudDrive();
    static QString defaultFolder(const std::optional<QString> &workspaceID);
    static bool isAvailable();
    static bool hasCloudData(const std::optional<QString> &workspaceID);
    static const QStringList &localOnly() { return SyncFiles::localOnly(); }

    // Tests fail the walk at a chosen folder of either side.
    void setWalkSeam(SyncFiles::WalkSeam seam) { m_seam = std::move(seam); }
    // Tests run a step between prepare's writes (a churning writer).
    void setStepHook(std::function<void(const QString &path)> hook) { m_stepHook = std::move(hook); }

private:
    QString m_local;
    QString m_cloud;
    QString m_available;
    SyncFiles::WalkSeam m_seam;
    std::function<void(const QString &)> m_stepHook;
};

} // namespace doduvadiv
