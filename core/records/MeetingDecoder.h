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

} // namespace doduvadiv::MeetingDecoder
