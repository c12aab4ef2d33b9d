#pragma once

#include "records/MeetingSearch.h"
#include "records/MeetingRecord.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace doduvadiv::MeetingDecoder {

// Reads a meeting file with simdjson straight into the record, through the
// same strict rules MeetingRecord::fromJson applies to a QJsonObject (the
// records write them once, over either). Absent when this reader cannot vouch
// for the file (it does not parse here, or a rule fails): the caller then
// decides with QJsonDocument, which gives the same answer for every file this
// reader accepts.
std::optional<MeetingRecord> decode(const QByteArray &bytes);

// What searching and listing need of a meeting file: the record with an
// empty transcript, and its words as MeetingSearch::wordsOf collects them,
// the transcript's taken straight from the file's texts without building
// its lines. Read and checked as decode reads and checks, and absent exactly
// when decode is: the caller then falls back as it does for decode.
struct Outline {
    MeetingRecord record;
    MeetingSearch::MeetingWords words;
    qsizetype score = 0; // of scoredPadded
};
std::optional<Outline> outline(QByteArrayView bytes);

// Readable bytes past the end of a buffer that let outlinePadded parse it
// where it lies rather than copy it first.
inline constexpr qsizetype padding = 64;
// outline for bytes followed by at least `padding` readable bytes (any values).
std::optional<Outline> outlinePadded(QByteArrayView bytes);
// The record of outlinePadded alone, no words taken: for readers that need
// them later or never.
std::optional<MeetingRecord> withoutLinesPadded(QByteArrayView bytes);
// The same record, no words taken, scored against `question` as its texts
// are read (MeetingSearch::Question::score); for a question that scores.
std::optional<Outline> scoredPadded(QByteArrayView bytes, const MeetingSearch::Question &question);
// The same record with an unread transcript holding the counts a list shows
// (Transcript::unread).
std::optional<MeetingRecord> listedPadded(QByteArrayView bytes);

// The files this program writes (MeetingStore::encode: keys sorted, four
// spaces a level) end with the transcript, the bulk of the file, whose key
// stands at the start of a line at the top level: a text never holds a raw
// line break, and deeper keys stand further in.
inline constexpr char transcriptKey[] = "\n    \"transcript\": [";
// Where transcriptKey starts in `head`, or -1.
qsizetype transcriptAt(QByteArrayView head);
// The record from the start of such a file up to its transcript, which is
// left unread and uncounted, given the file's last bytes (`ending`); absent
// when `head` does not reach the transcript, something follows the
// transcript, or the start does not read by the usual rules.
std::optional<MeetingRecord> listedFromHead(QByteArrayView head, QByteArrayView ending);

} // namespace doduvadiv::MeetingDecoder
