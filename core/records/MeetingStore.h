#pragma once

#include "records/MeetingRecord.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace doduvadiv {

// Keeps meetings as one JSON file per record, named by the record's UUID.
// Every call works on the folder as it is; `all` keeps what it decoded (shared
// by copies of the store) so that it decodes again only files that changed.
class MeetingStore {
public:
    // Far above any real meeting; a larger file is skipped like an unreadable one.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

    // Creates nothing: the folder is made (owner-only) by the first save.
    // The first store made on a folder read ahead takes that read.
    explicit MeetingStore(QString directory);

    // Starts listing `directory` (listed()) on a thread of its own, for the
    // first store this process makes on that folder afterwards to take with
    // takeListedAhead(). A start-up calls it before its window is built. The
    // listing holds the folder before this returns: that store's all() waits
    // for it, so the list always comes first. The records are read whole when
    // asked for (all()), not beside the window being built.
    static void readAhead(const QString &directory);
    // The list of the folder read ahead, once, for the first store made on
    // it; nothing for any other store or a second call.
    std::optional<QFuture<std::vector<MeetingRecord>>> takeListedAhead() const;

    const QString &directory() const { return m_directory; }

    // The record's file; empty for an identifier that is not a UUID, which
    // never reaches a path.
    QString path(const QString &id) const;

    // Writes the record's file atomically, replacing an older version. A file
    // of that name that cannot be read as a meeting is kept aside first.
    // False (and an event-log line) when nothing was written.
    bool save(const MeetingRecord &record) const;
    // Reads, changes and writes one stored record, any thread: `change` gets
    // the record as its file holds it now and returns the record to write, or
    // nothing to leave the file alone. No other save or removal of that file
    // in this process runs in between, so a meeting edited meanwhile is seen
    // and one removed meanwhile is not brought back. Returns what was written.
    using Change = std::function<std::optional<MeetingRecord>(MeetingRecord stored)>;
    std::optional<MeetingRecord> update(const QString &id, const Change &change) const;
    // The same for a record whose owner holds it as `held`, lent as `version`
    // (see lend): while its file is as this store last read or wrote it,
    // `change` gets `held` and the file is not read again.
    std::optional<MeetingRecord> update(const QString &id, const MeetingRecord &held, quint64 version,
                                        const Change &change) const;
    // Lets go of what this store keeps of the record's file: the next all()
    // decodes it again.
    void forget(const QString &id) const;
    // Removes the record's file; a missing file is not a failure.
    bool remove(const QString &id) const;
    // Every readable record of the folder, newest start first; files that are
    // not meetings are skipped. Only regular files up to maxFileBytes are read
    // (a FIFO or a link to a device is skipped and logged, never waited on).
    // Files are decoded in parallel, and only when new or changed since the
    // last call on this store or a copy of it.
    std::vector<MeetingRecord> all() const;
    // A record lent to its owner (see lend), by identifier and the version
    // the owner gave it; null when the owner no longer holds that version.
    using Lender = std::function<const MeetingRecord *(const QString &id, quint64 version)>;
    // The same, taking a record lent out from `lender` while its file is
    // unchanged, instead of decoding it again. Calls `lender` on this thread.
    std::vector<MeetingRecord> all(const Lender &lender) const;
    // Whether files that could not be read go to the event log: a reader
    // whose read the owner's own follows at once leaves that to the owner.
    enum class Skips { Logged, Unlogged };
    std::vector<MeetingRecord> all(const Lender &lender, Skips skips) const;
    // The owner of `records` (a list that shows them) keeps them, each with
    // its version (one per record, new for every change of it, never 0): the
    // store lets go of its copy of each record equal to what it holds for that
    // record's file, so each is held once. A later all(lender) asks for them
    // back by version; all() without one decodes their files again.
    void lend(std::span<const MeetingRecord> records, std::span<const quint64> versions) const;
    // The same for records no one else reads meanwhile: an equal record may
    // be given the store's copy in its place (the same values), whose memory
    // lies with the rest of that record's.
    void lendInPlace(std::span<MeetingRecord> records, std::span<const quint64> versions) const;
    // The same records with unread transcripts (Transcript::unread): what a
    // list shows, read in a fraction of the time. Keeps nothing.
    std::vector<MeetingRecord> listed() const;
    // Turns session files of the earlier format into records, once each: an
    // imported file gets ".imported" appended to its name.
    void importLegacySessions(const QString &folder) const;

    // The file form: pretty-printed, keys sorted, ISO-8601 dates.
    static QByteArray encode(const MeetingRecord &record);
    // Absent when the bytes are not a readable meeting record. Read with
    // simdjson; what it cannot vouch for is decided by decodeWithQJson.
    static std::optional<MeetingRecord> decode(const QByteArray &bytes);
    // The same rules through QJsonDocument: the reference for the fast path.
    static std::optional<MeetingRecord> decodeWithQJson(const QByteArray &bytes);

private:
    // The record just written to `path`, for the next all() while the file is unchanged.
    void remember(const QString &path, MeetingRecord record) const;

    void lend(std::span<const MeetingRecord> records, std::span<const quint64> versions, MeetingRecord *taking) const;
    std::optional<MeetingRecord> update(const QString &id, const MeetingRecord *held, quint64 version,
                                        const Change &change) const;

    struct Kept;
    // The read ahead of that folder, taken once; else a new one.
    static std::shared_ptr<Kept> keptFor(const QString &directory);
    QString m_directory;
    std::shared_ptr<Kept> m_kept;
};

} // namespace doduvadiv
