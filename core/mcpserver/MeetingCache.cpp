#include "mcpserver/MeetingCache.h"

#include "base/RegularFile.h"
#include "base/ThreadPools.h"
#include "records/MeetingDecoder.h"
#include "records/MeetingStore.h"

#include <QtConcurrent>

namespace doduvadiv {

MeetingDigest MeetingDigest::of(MeetingRecord record, QString path) {
    MeetingDigest d;
    d.path = std::move(path);
    record.transcript.clear();
    record.transcript.shrink_to_fit();
    record.answers.reset();
    record.reviews.reset();
    record.liveChat.reset();
    record.followUp.reset();
    record.answerScore.reset();
    d.record = std::move(record);
    return d;
}

std::optional<MeetingDigest> MeetingDigest::read(QByteArrayView bytes, QString path, bool padded, Words words,
                                                 std::shared_ptr<const MeetingSearch::Question> scoring) {
    QByteArray copy;
    if (!padded) {
        copy = bytes.toByteArray();
        copy.reserve(copy.size() + MeetingDecoder::padding);
        bytes = copy;
    }
    if (scoring) {
        if (std::optional<MeetingDecoder::Outline> outline = MeetingDecoder::scoredPadded(bytes, *scoring)) {
            MeetingDigest d = of(std::move(outline->record), std::move(path));
            d.m_score = outline->score;
            d.m_scoredFor = std::move(scoring);
            return d;
        }
    } else if (words == Words::Now) {
        if (std::optional<MeetingDecoder::Outline> outline = MeetingDecoder::outlinePadded(bytes)) {
            MeetingDigest d = of(std::move(outline->record), std::move(path));
            d.m_words = std::move(outline->words);
            return d;
        }
    } else if (std::optional<MeetingRecord> outline = MeetingDecoder::withoutLinesPadded(bytes)) {
        // Listing needs no transcript words: they are taken when a search first asks.
        return of(std::move(*outline), std::move(path));
    }
    // What the fast reader cannot vouch for is decided by the whole decode.
    if (std::optional<MeetingRecord> record = MeetingStore::decode(bytes.toByteArray())) {
        MeetingSearch::MeetingWords words = MeetingSearch::wordsOf(*record);
        MeetingDigest d = of(std::move(*record), std::move(path));
        d.m_words = std::move(words); // at hand now, where reading again would decode it all again
        return d;
    }
    return std::nullopt;
}

std::optional<MeetingRecord> MeetingDigest::wholeRecord() const {
    if (full)
        return *full;
    // The file may have been swapped for a FIFO or a device since it was listed.
    const RegularFileRead read = readRegularFile(path, MeetingCache::maxFileBytes);
    if (read.status != RegularFileRead::Status::Ok)
        return std::nullopt;
    return MeetingStore::decode(read.bytes);
}

const MeetingSearch::MeetingWords &MeetingDigest::words() const {
    if (m_words)
        return *m_words;
    if (full) {
        m_words = MeetingSearch::wordsOf(*full);
        return *m_words;
    }
    const MeetingFiles::Read read = MeetingFiles::read(path, MeetingCache::maxFileBytes);
    if (read.status == MeetingFiles::Read::Status::Ok) {
        if (std::optional<MeetingDigest> again = MeetingDigest::read(read.bytes, path, true, Words::Now))
            m_words = std::move(again->m_words);
    }
    MeetingFiles::trim();
    // Gone or no longer a meeting since it was listed: the next refresh drops
    // it; until then it is scored by what is known of it.
    if (!m_words)
        m_words = MeetingSearch::wordsOf(record);
    return *m_words;
}

qsizetype MeetingDigest::score(const MeetingSearch::Question &question) const {
    return scoredFor(question) ? m_score : question.score(words());
}

void takeWords(const MeetingDigests &digests, const MeetingSearch::Question *scored, const std::atomic<bool> *stop) {
    std::vector<const MeetingDigest *> missing;
    for (const auto &d : digests)
        if (!d->hasWords() && !(scored && d->scoredFor(*scored)))
            missing.push_back(d.get());
    if (missing.size() == 1)
        missing.front()->words();
    else if (!missing.empty())
        ThreadPools::forEach(MeetingFiles::pool(), missing.size(), [&](size_t i) {
            if (!stop || !stop->load(std::memory_order_relaxed))
                missing[i]->words();
        });
}

MeetingCache::MeetingCache(QString directory)
    : m_folder(
          std::move(directory), maxFileBytes,
          [this](QByteArrayView bytes, const QString &path) {
              return MeetingDigest::read(bytes, path, true, MeetingDigest::Words::Later, m_scoring);
          },
          [](const MeetingDigest &d) { return d.record.startedAt; }) {}

MeetingCache::~MeetingCache() {
    m_stop = true;
    waitForWords();
}

void MeetingCache::takeWordsLater(MeetingDigests digests) {
    waitForWords();
    m_stop = false;
    // The digests are let go before the task reports its end, so none is
    // destroyed on the pool after the cache waited for it.
    m_later = QtConcurrent::run(&ThreadPools::background(), [this, digests = std::move(digests)]() mutable {
        takeWords(digests, nullptr, &m_stop);
        digests.clear();
    });
}

void MeetingCache::waitForWords() { m_later.waitForFinished(); }

void MeetingCache::stopTakingWords() {
    m_stop = true;
    waitForWords();
}

} // namespace doduvadiv
