#pragma once

#include "records/MeetingSearch.h"
#include "records/MeetingRecord.h"
#include "records/MeetingFolder.h"
#include "records/MeetingStore.h"

#include <QFuture>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

// What the MCP server's tools need of one meeting: the record without its
// transcript, suggested answers and other large parts, and what searching
// scores it by. get_meeting and the matching transcript lines read the
// meeting's file again when they are asked for. A search that decodes the
// file scores the meeting as it reads it; the words that score it for any
// question are taken from the file again, in the background after that
// search or when a search after a listing needs them (listing needs none).
struct MeetingDigest {
    enum class Words { Later, Now };

    QString path;         // the file it came from; empty when it came from a loader
    MeetingRecord record; // transcript, answers, reviews, live chat and follow-up left out
    std::shared_ptr<const MeetingRecord> full; // kept only for records given by a loader

    // The digest of a record; its words are taken from `full`, or else from
    // the file at `path`, when first asked for.
    static MeetingDigest of(MeetingRecord record, QString path);
    // The digest of a meeting file's bytes, its transcript's lines not
    // built, its words taken in the same pass when asked for `Now`, or
    // scored against `scoring` when given (a question that scores); absent
    // when the bytes are not a meeting. `padded`: MeetingDecoder::padding
    // readable bytes follow them.
    static std::optional<MeetingDigest> read(QByteArrayView bytes, QString path, bool padded = false,
                                             Words words = Words::Later,
                                             std::shared_ptr<const MeetingSearch::Question> scoring = {});
    // The whole record: read from `path` now (absent when that fails), or `full`.
    std::optional<MeetingRecord> wholeRecord() const;

    // The words `relevant` scores the meeting by, as MeetingSearch::wordsOf
    // takes them from the whole record: taken on the first call (from `full`
    // or the file; only the record's own when the file cannot be read
    // any more), then kept. Not thread-safe: one caller per digest at a time.
    const MeetingSearch::MeetingWords &words() const;
    bool hasWords() const { return m_words.has_value(); }

    // Its score for `question`: as read, when the read was scored against
    // this very question, else from its words.
    bool scoredFor(const MeetingSearch::Question &question) const { return m_scoredFor.get() == &question; }
    qsizetype score(const MeetingSearch::Question &question) const;

private:
    mutable std::optional<MeetingSearch::MeetingWords> m_words;
    // Held, so no other question takes its address while the digest lives.
    std::shared_ptr<const MeetingSearch::Question> m_scoredFor;
    qsizetype m_score = 0;
};

using MeetingDigests = std::vector<std::shared_ptr<const MeetingDigest>>;

// Takes the words of the digests that have none yet and are not scored for
// `scored`, on the meeting files' pool, skipping the rest once `stop` is set.
// The caller waits; the digests' words are not used elsewhere meanwhile.
void takeWords(const MeetingDigests &digests, const MeetingSearch::Question *scored = nullptr,
               const std::atomic<bool> *stop = nullptr);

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
    // Words still being taken are given up.
    ~MeetingCache();

    // After a search that scored the meetings as it read them: their words,
    // which any later question scores by, taken in the background now the
    // answer is out, so the next search need not read every file again.
    // The digests' words are the background's until waitForWords.
    void takeWordsLater(MeetingDigests digests);
    void waitForWords();
    // Gives up the words still being taken and waits for the background to
    // let go: a search asked meanwhile takes what is missing itself, on every
    // core, rather than wait behind the background's order.
    void stopTakingWords();

    // Every readable meeting of the folder, newest start first, as
    // MeetingStore::all() orders them. With `scoring` (a question that
    // scores), the files decoded by this refresh are scored against it as
    // they are read, so a search that comes first reads each file once and
    // takes no words; digests kept from before may lack both (takeWords).
    const MeetingDigests &refresh(std::shared_ptr<const MeetingSearch::Question> scoring = {}) {
        m_scoring = std::move(scoring);
        const MeetingDigests &out = m_folder.refresh();
        m_scoring.reset();
        return out;
    }

    const QString &directory() const { return m_folder.directory(); }

    // How many files the last refresh decoded (new or changed ones).
    qsizetype lastDecoded() const { return m_folder.lastDecoded(); }

    // Files larger than this are not meetings (and are not read).
    static constexpr qint64 maxFileBytes = MeetingStore::maxFileBytes;

private:
    std::shared_ptr<const MeetingSearch::Question> m_scoring; // of the refresh running
    MeetingFolder<MeetingDigest> m_folder;
    QFuture<void> m_later;
    std::atomic<bool> m_stop = false;
};

} // namespace doduvadiv
