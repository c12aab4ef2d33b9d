#pragma once

#include "support/TestEnv.h"
#include "sync/CloudSync.h"
#include "sync/SyncFiles.h"
#include "sync/SyncState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <map>
#include <set>

#include <sys/stat.h>
#include <utime.h>

namespace doduvadiv::test {

// Two computers' data folders A and B and the shared sync folder S that a
// file-sync client keeps equal between them (here: the same folder, or two
// folders a real client links). Each machine's pass runs CloudSync against
// <S>/Doduvadiv.
class SyncRig {
public:
    SyncRig() : a(env.tempDir() + "/A"), b(env.tempDir() + "/B"), s(env.tempDir() + "/S") {
        for (const QString &folder : {a, b, s})
            QDir().mkpath(folder);
    }

    TestEnv env;
    const QString a;
    const QString b;
    const QString s;
    QString cloud() const { return s + "/Doduvadiv"; }

    CloudSync engine(const QString &local) const { return CloudSync(local, cloud(), s); }

    static void put(const QString &root, const QString &path, const QByteArray &bytes) {
        const QString file = QDir(root).filePath(path);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            QFAIL(qPrintable("can't write " + file));
        f.write(bytes);
    }
    static QByteArray read(const QString &root, const QString &path) {
        QFile f(QDir(root).filePath(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }
    static bool has(const QString &root, const QString &path) { return QFileInfo::exists(QDir(root).filePath(path)); }
    // Gives a file a chosen modification time (whole seconds since 1970).
    static void touch(const QString &root, const QString &path, qint64 seconds) {
        struct utimbuf times {seconds, seconds};
        ::utime(QFile::encodeName(QDir(root).filePath(path)).constData(), &times);
    }

    // Every regular file of a folder with its hash, the sync trash and the
    // state file included: a picture of all that a pass could change.
    static std::map<QString, QString> everything(const QString &root) {
        std::map<QString, QString> out;
        for (const SyncFiles::WalkedFile &file : SyncFiles::walk(root).files)
            out.emplace(file.path, SyncState::hashFile(QDir(root).filePath(file.path)).value_or("?"));
        return out;
    }
    // The files that take part in sync, with their hashes.
    static std::map<QString, QString> synced(const QString &root) {
        std::map<QString, QString> out;
        const SyncFiles::Walk walk = SyncFiles::walk(root);
        for (const SyncFiles::WalkedFile &file : walk.files) {
            if (file.name.startsWith('.') || SyncFiles::isExcludedPath(file.path) ||
                SyncFiles::isConflictCopy(file.name, walk.siblings.at(file.folder)))
                continue;
            // A file a writer removed while the picture was taken is not in it.
            if (const std::optional<QString> hash = SyncState::hashFile(QDir(root).filePath(file.path)))
                out.emplace(file.path, *hash);
        }
        return out;
    }
    // The hashes of every version kept in a machine's sync trash.
    static std::set<QString> trashed(const QString &root) {
        std::set<QString> out;
        const QString trash = QDir(root).filePath(SyncFiles::trashFolder);
        for (const SyncFiles::WalkedFile &file : SyncFiles::walk(trash).files)
            out.insert(SyncState::hashFile(QDir(trash).filePath(file.path)).value_or("?"));
        return out;
    }
    static void setBase(const QString &root, const std::map<QString, QString> &base) {
        SyncState::State state;
        state.base = base;
        QVERIFY(SyncState::save(root, state));
    }
    static std::map<QString, QString> base(const QString &root) { return SyncState::read(root).base; }
    // The record ids of a list file, in order.
    static QStringList idsIn(const QByteArray &list) {
        QStringList out;
        for (const QJsonValue &v : QJsonDocument::fromJson(list).array())
            out.append(v.toObject().value("id").toString());
        return out;
    }

    // One pass with pictures of both its folders around it.
    struct Observed {
        QString machine;
        std::map<QString, QString> base, localBefore, localAfter, sharedBefore, sharedAfter;
        std::optional<CloudSync::Failure::Kind> failure;
    };
    static Observed observe(CloudSync engine) {
        Observed o{engine.local(), base(engine.local()), synced(engine.local()), {}, synced(engine.cloud()), {}, {}};
        try {
            engine.run(QDateTime::currentDateTimeUtc());
        } catch (const CloudSync::Failure &f) {
            o.failure = f.kind();
            if (f.kind() != CloudSync::Failure::Kind::tooManyDeletions)
                qWarning() << "pass failed:" << f.description();
        }
        o.localAfter = synced(engine.local());
        o.sharedAfter = synced(engine.cloud());
        return o;
    }
    // Nothing lost and deletions only into the trash, for one observed pass:
    // a version that went from either folder during the pass is the base, in
    // that machine's trash, or one a writer replaced itself.
    static QStringList lost(const Observed &o, const std::set<QString> &replacedByWriters) {
        QStringList out;
        const std::set<QString> trash = trashed(o.machine);
        const auto check = [&](const std::map<QString, QString> &before, const std::map<QString, QString> &after,
                               const QString &where, bool local) {
            for (const auto &[path, hash] : before) {
                const auto now = after.find(path);
                if (now != after.end() && now->second == hash)
                    continue;
                const bool vanished = now == after.end();
                const auto was = o.base.find(path);
                const bool isBase = was != o.base.end() && was->second == hash;
                if (trash.count(hash) || replacedByWriters.count(hash) || (isBase && !(local && vanished)))
                    continue;
                out.append(QString("%1 %2 %3 (%4)").arg(QFileInfo(o.machine).fileName(), where, path, hash.left(8)));
            }
        };
        check(o.localBefore, o.localAfter, "local", true);
        check(o.sharedBefore, o.sharedAfter, "shared", false);
        return out;
    }
};

} // namespace doduvadiv::test
