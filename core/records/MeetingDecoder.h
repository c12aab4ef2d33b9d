#pragma once

#include "records/MeetingRecord.h"

#include <QByteArray>

#include <optional>

namespace doduvadiv::MeetingDecoder {

// Reads a meeting file with simdjson. The transcript, most of every file, goes
// straight into lines; the other fields become a small QJsonObject for
// MeetingRecord::fromJson, so the strict rules keep one home. Absent when this
// reader cannot vouch for the file (it does not parse here, or a rule fails):
// the caller then decides with QJsonDocument, which gives the same answer for
// every file this reader accepts.
std::optional<MeetingRecord> decode(const QByteArray &bytes);

} // namespace doduvadiv::MeetingDecoder
