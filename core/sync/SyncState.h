#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <map>
#include <optional>

namespace doduvadiv::SyncState {

// What the folder sync remembers between passes, in "sync-state.json" at the
// root of the local data folder. Plain values; any thread.
struct Cached {
    qint64 size = 0;
    QDateTime modified; // millisecond precision, UTC
    QString hash;
};

struct State {
    std::map<QString, QString> base;  // relative path → content hash when both sides last agreed
    std::map<QString, Cached> cache;  // "L/<path>" or "C/<path>" → cached hash
    std::optional<QDateTime> lastSync;
};

inline const QString fileName = QStringLiteral("sync-state.json");

// Compact JSON, dates in seconds since 2001.
QByteArray encode(const State &state);
// Absent on anything that is not a whole state file.
std::optional<State> decode(const QByteArray &bytes);
// A missing, unreadable or undecodable file gives a fresh state.
State read(const QString &localFolder);
// Written atomically; false when it could not be written.
bool save(const QString &localFolder, const State &state);
// The state file's lastSync, absent when the file is missing or undecodable.
std::optional<QDateTime> lastSync(const QString &localFolder);

// SHA-256 of bytes as 64 lower-case hex characters.
QString hashBytes(const QByteArray &bytes);
// The same of a file, read in pieces (a 300 MB file is never held whole);
// absent when it is not a regular file or cannot be read.
std::optional<QString> hashFile(const QString &path);

// What the walker saw of one file: enough to decide a cache hit.
struct Stat {
    qint64 size = 0;
    qint64 modifiedMs = 0; // content modification time, ms since 1970
};
std::optional<Stat> statFile(const QString &path);

// Whether a file's attributes, read at `seenAtMs` or later, can stand for its
// content in the cache: its time lies far enough before that moment that any
// later write gets a later time. File times move in coarse steps (a few ms;
// two seconds on some file systems), so a write in the same step as the one
// cached, at the same size, would otherwise pass for it and never sync.
bool settled(const Stat &stat, qint64 seenAtMs);

// The hash of a file through the cache: reused while size and modification
// time (to the millisecond) match, else the file is hashed and, when its
// attributes were `settled` at `seenAtMs` (taken before they were read), the
// entry replaced in `fresh`. Entries are carried from `old` into `fresh` only
// when looked up, so entries of vanished files fall away. Absent when unreadable.
std::optional<QString> cachedHash(const QString &key, const QString &path, const Stat &stat, qint64 seenAtMs,
                                  const std::map<QString, Cached> &old, std::map<QString, Cached> &fresh);

} // namespace doduvadiv::SyncState
