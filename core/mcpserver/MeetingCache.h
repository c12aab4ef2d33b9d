#pragma once

#include "records/MeetingSearch.h"
#include "records/MeetingRecord.h"
#include "records/MeetingStore.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

// What the MCP server's tools need of one meeting: the record without its
// transcript, suggested answers and other large parts, and the words that
// searching scores it by. get_meeting and the matching transcript lines read
// the meeting's file again when they are asked for.
struct MeetingDigest {
    QString path;         // the file it came from; empty when it came from a loader
    MeetingRecord record; // transcript, answers, reviews, live chat and follow-up left out
    MeetingSearch::MeetingWords words;
    std::shared_ptr<const MeetingRecord> full; // kept only for records given by a loader

    static MeetingDigest of(MeetingRecord record, QString path);
    static MeetingDigest of(MeetingRecord record, MeetingSearch::MeetingWords words, QString path);
    // The digest of a meeting file's bytes, its transcript's words read
    // without building its lines; absent when the bytes are not a meeting.
    // `padded`: MeetingDecoder::padding readable bytes follow them.
    static std::optional<MeetingDigest> read(QByteArrayView bytes, QString path, bool padded = false);
    // The whole record: read from `path` now (absent when that fails), or `full`.
    std::optional<MeetingRecord> wholeRecord() const;
};

using MeetingDigests = std::vector<std::shared_ptr<const MeetingDigest>>;

// The meetings folder as the MCP server keeps it between calls, for one
// process. Each refresh lists the folder and decodes only files that are new
// or whose identity (size, modification time to the nanosecond, inode) changed,
// and forgets files that are gone, so every call still answers from the files
// as they are. A file that cannot be read as a meeting is remembered as such
// until it changes. Used from one thread; decoding runs on the thread pool.
class MeetingCache {
public:
    explicit MeetingCache(QString directory);

    // Every readable meeting of the folder, newest start first, as
    // MeetingStore::all() orders them.
    const MeetingDigests &refresh();

    const QString &directory() const { return m_directory; }

    // How many files the last refresh decoded (new or changed ones).
    qsizetype lastDecoded() const { return m_lastDecoded; }

    // Files larger than this are not meetings (and are not read).
    static constexpr qint64 maxFileBytes = MeetingStore::maxFileBytes;

private:
    struct Identity {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const Identity &) const = default;
    };
    struct Entry {
        Identity identity;
        std::shared_ptr<const MeetingDigest> digest; // null: not a readable meeting
    };

    QString m_directory;
    QHash<QString, Entry> m_entries; // by file name
    MeetingDigests m_ordered;
    qsizetype m_lastDecoded = 0;
};

} // namespace doduvadiv
