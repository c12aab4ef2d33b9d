/*
 * Turns what the sync remembers between passes into JSON and back, and finds SHA-256 content
 * hashes through a cache. Decoding refuses the whole state when its structure is wrong, but drops
 * single cache entries whose numbers are out of range, as those can be had again by hashing. A
 * hash lookup reads the old cache and fills the fresh one; nothing here saves the fresh map by
 * itself, so the caller has to put it into a state and save that.
 */
#include "sync/SyncState.h"

#include "base/JSON.h"
#include "base/RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace doduvadiv::SyncState {

namespace {
// Far beyond any real file date, and inside what qRound64 and QDateTime hold.
constexpr double maxReferenceSeconds = 1.0e11;
// Above the coarsest file-time step (FAT's two seconds) and the clock's tick.
constexpr qint64 settleMs = 3000;

std::optional<QDateTime> dateOf(const QJsonValue &v) {
    if (!v.isDouble())
        return std::nullopt;
    const double seconds = v.toDouble();
    // Checked before the rounding, because qRound64 has no defined result for a number that does
    // not fit in 64 bits.
    if (!std::isfinite(seconds) || std::fabs(seconds) > maxReferenceSeconds)
        return std::nullopt;
    // Rounds to whole milliseconds, the unit in which cachedHash compares times. A stored
    // 0.1229999 becomes 0.123, where cutting would give 0.122 and miss the cache.
    return JSON::fromReferenceSeconds(double(qRound64(seconds * 1000.0)) / 1000.0);
}
} // namespace

QByteArray encode(const State &state) {
    QJsonObject base;
    for (const auto &[path, hash] : state.base)
        base.insert(path, hash);
    QJsonObject cache;
    for (const auto &[key, entry] : state.cache)
        cache.insert(key, QJsonObject{{QStringLiteral("size"), double(entry.size)},
                                      {QStringLiteral("modified"), JSON::referenceSeconds(entry.modified)},
                                      {QStringLiteral("hash"), entry.hash}});
    QJsonObject o{{QStringLiteral("base"), base}, {QStringLiteral("cache"), cache}};
    if (state.lastSync)
        o.insert(QStringLiteral("lastSync"), JSON::referenceSeconds(*state.lastSync));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<State> decode(const QByteArray &bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    // Both keys must be there, even if their objects are empty.
    if (!o.value(QStringLiteral("base")).isObject() || !o.value(QStringLiteral("cache")).isObject())
        return std::nullopt;
    State state;
    const QJsonObject base = o.value(QStringLiteral("base")).toObject();
    for (auto it = base.begin(); it != base.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        state.base.emplace(it.key(), it.value().toString());
    }
    const QJsonObject cache = o.value(QStringLiteral("cache")).toObject();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        // toObject gives an empty object for any other type, so the fields can be read before the
        // type itself is tested below.
        const QJsonObject entry = it.value().toObject();
        const QJsonValue size = entry.value(QStringLiteral("size"));
        const QJsonValue modified = entry.value(QStringLiteral("modified"));
        const QJsonValue hash = entry.value(QStringLiteral("hash"));
        if (!it.value().isObject() || !size.isDouble() || !modified.isDouble() || !hash.isString())
            return std::nullopt;
        // A date no file can have only costs a re-hash: the entry is dropped.
        const std::optional<QDateTime> date = dateOf(modified);
        // 9.0e15 lies just below 2^53, up to which a double holds every whole number exactly, so
        // the conversion to qint64 loses nothing.
        if (!date || !JSON::isWholeNumber(size.toDouble()) || size.toDouble() < 0 || size.toDouble() > 9.0e15)
            continue;
        state.cache.emplace(it.key(), Cached{qint64(size.toDouble()), *date, hash.toString()});
    }
    // A missing or null value means that no sync is recorded. Anything else must be a date in
    // range, or the whole state is refused.
    if (const QJsonValue last = o.value(QStringLiteral("lastSync")); !last.isUndefined() && !last.isNull()) {
        const std::optional<QDateTime> date = dateOf(last);
        if (!date)
            return std::nullopt;
        state.lastSync = date;
    }
    return state;
}

State read(const QString &localFolder) {
    const RegularFileRead file = readRegularFile(QDir(localFolder).filePath(fileName), maxJSONFileBytes * 8);
    if (file.status != RegularFileRead::Status::Ok)
        return {};
    return decode(file.bytes).value_or(State{});
}

bool save(const QString &localFolder, const State &state) {
    return !JSON::writeBytes(QDir(localFolder).filePath(fileName), encode(state));
}

std::optional<QDateTime> lastSync(const QString &localFolder) {
    const RegularFileRead file = readRegularFile(QDir(localFolder).filePath(fileName), maxJSONFileBytes * 8);
    if (file.status != RegularFileRead::Status::Ok)
        return std::nullopt;
    // The whole file is decoded for this one value, so a malformed base or cache hides the time as
    // well.
    const std::optional<State> state = decode(file.bytes);
    return state ? state->lastSync : std::nullopt;
}

QString hashBytes(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> hashFile(const QString &path) {
    // O_NONBLOCK: a FIFO put in a file's place must not hang the pass.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // fstat asks about the open descriptor, so the file checked is the file read, even if the path
    // is replaced meanwhile. A link as the last part of the path has already made open fail.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        // A read interrupted by a signal is tried again. Any other error gives up the hash begun
        // so far, as the hash of a part would pass for that of the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        // A read may return less than the buffer holds, so only the n bytes just read are added.
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    ::close(fd);
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<Stat> statFile(const QString &path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Stat{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000};
}

// With 3000 ms to settle, a file modified at 10000 is settled when seen at 13000, but not at
// 12999. A modification time later than the moment of looking is not settled either.
bool settled(const Stat &stat, qint64 seenAtMs) { return stat.modifiedMs + settleMs <= seenAtMs; }

std::optional<QString> cachedHash(const QString &key, const QString &path, const Stat &stat, qint64 seenAtMs,
                                  const std::map<QString, Cached> &old, std::map<QString, Cached> &fresh) {
    if (const auto it = old.find(key); it != old.end() && it->second.size == stat.size &&
                                       it->second.modified.toMSecsSinceEpoch() == stat.modifiedMs) {
        // A hit needs no settled test, because the entries made below have already passed one.
        fresh.insert_or_assign(key, it->second);
        return it->second.hash;
    }
    const std::optional<QString> hash = hashFile(path);
    // Returns before fresh is touched, so an entry it may already hold for this key stays.
    if (!hash)
        return std::nullopt;
    // The attributes were taken before the content was hashed. If a write came in between, the
    // entry pairs the old time with the new content; the next lookup then sees a later time and
    // hashes again.
    if (settled(stat, seenAtMs))
        fresh.insert_or_assign(key, Cached{stat.size, QDateTime::fromMSecsSinceEpoch(stat.modifiedMs, Qt::UTC), *hash});
    else
        fresh.erase(key); // hashed again next time
    return hash;
}

} // namespace doduvadiv::SyncState
