#include "mcpserver/MeetingCache.h"

#include "base/RegularFile.h"
#include "records/MeetingDecoder.h"
#include "records/MeetingStore.h"

namespace doduvadiv {

MeetingDigest MeetingDigest::of(MeetingRecord record, QString path) {
    MeetingSearch::MeetingWords words = MeetingSearch::wordsOf(record);
    return of(std::move(record), std::move(words), std::move(path));
}

MeetingDigest MeetingDigest::of(MeetingRecord record, MeetingSearch::MeetingWords words, QString path) {
    MeetingDigest d;
    d.path = std::move(path);
    d.words = std::move(words);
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

std::optional<MeetingDigest> MeetingDigest::read(QByteArrayView bytes, QString path, bool padded) {
    std::optional<MeetingDecoder::Outline> outline =
        padded ? MeetingDecoder::outlinePadded(bytes) : MeetingDecoder::outline(bytes);
    if (outline)
        return of(std::move(outline->record), std::move(outline->words), std::move(path));
    // What the fast reader cannot vouch for is decided by the whole decode.
    if (std::optional<MeetingRecord> record = MeetingStore::decode(bytes.toByteArray()))
        return of(std::move(*record), std::move(path));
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

MeetingCache::MeetingCache(QString directory)
    : m_folder(
          std::move(directory), maxFileBytes,
          [](QByteArrayView bytes, const QString &path) { return MeetingDigest::read(bytes, path, true); },
          [](const MeetingDigest &d) { return d.record.startedAt; }) {}

} // namespace doduvadiv
