#pragma once

#include "records/MeetingSearch.h"
#include "records/MeetingRecord.h"
#include "records/MeetingFolder.h"
#include "records/MeetingStore.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

// What the MCP server's tools need of one meeting: the record without its
// transcript, suggested answers and other large parts, and the words that
// searching scores it by. get_meeting and the matching transcript lines read
// the meeting's file again when they are asked for. The words are taken with
// the record when a search is what decodes the file, else from the file
// again the first time a search needs them (listing needs none).
struct MeetingDigest {
    enum class Words { Later, Now };

    QString path;         // the file it came from; empty when it came from a loader
    MeetingRecord record; // transcript, answers, reviews, live chat and follow-up left out
    std::shared_ptr<const MeetingRecord> full; // kept only for records given by a loader

    // The digest of a record; its words are taken from `full`, or else from
    // the file at `path`, when first asked for.
    static MeetingDigest of(MeetingRecord record, QString path);
    // The digest of a meeting file's bytes, its transcript's lines not
    // built, its words taken in the same pass when asked for `Now`; absent
    // when the bytes are not a meeting. `padded`: MeetingDecoder::padding
    // readable bytes follow them.
    static std::optional<MeetingDigest> read(QByteArrayView bytes, QString path, bool padded = false,
                                             Words words = Words::Later);
    // The whole record: read from `path` now (absent when that fails), or `full`.
    std::optional<MeetingRecord> wholeRecord() const;

    // The words `relevant` scores the meeting by, as MeetingSearch::wordsOf
    // takes them from the whole record: taken on the first call (from `full`
    // or the file; only the record's own when the file cannot be read
    // any more), then kept. Not thread-safe: one caller per digest at a time.
    const MeetingSearch::MeetingWords &words() const;
    bool hasWords() const { return m_words.has_value(); }

private:
    mutable std::optional<MeetingSearch::MeetingWords> m_words;
};

using MeetingDigests = std::vector<std::shared_ptr<const MeetingDigest>>;

// Takes the words of the digests that have none yet, on the meeting files'
// pool. The caller waits; the digests are not used elsewhere meanwhile.
void takeWords(const MeetingDigests &digests);

// The meetings folder as the MCP server keeps it between calls, for one
// process: the digests of a MeetingFolder, so every call answers from the
// files as they are while decoding only new or changed ones. Used from one
// thread.
class MeetingCache {
public:
    explicit MeetingCache(QString directory);
    // Its folder's decoder refers to it.
    MeetingCache(const MeetingCache &) = delete;
    MeetingCache &operator=(const MeetingCache &) = delete;

    // Every readable meeting of the folder, newest start first, as
    // MeetingStore::all() orders them. With `Now`, the files decoded by this
    // refresh also give their words, so a search that comes first reads each
    // file once; digests kept from before may still lack them (takeWords).
    const MeetingDigests &refresh(MeetingDigest::Words words = MeetingDigest::Words::Later) {
        m_words = words;
        return m_folder.refresh();
    }

    const QString &directory() const { return m_folder.directory(); }

    // How many files the last refresh decoded (new or changed ones).
    qsizetype lastDecoded() const { return m_folder.lastDecoded(); }

    // Files larger than this are not meetings (and are not read).
    static constexpr qint64 maxFileBytes = MeetingStore::maxFileBytes;

private:
    MeetingDigest::Words m_words = MeetingDigest::Words::Later; // of the refresh running
    MeetingFolder<MeetingDigest> m_folder;
};

} // namespace doduvadiv
