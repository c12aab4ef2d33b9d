#pragma once

#include "audio/TranscriptWords.h"
#include "records/MeetingRecord.h"

#include <QAnyStringView>
#include <QSet>
#include <QString>
#include <span>
#include <vector>

namespace doduvadiv {

// Recognises microphone text that only repeats what the call audio said
// (the loudspeakers heard by the microphone).
namespace EchoFilter {

constexpr double window = 20.0;

using LineView = TranscriptWords::Line;
std::vector<LineView> viewsOf(const std::vector<MeetingRecord::Line> &lines);

// Lower-cased runs of letters and digits, as a set (TranscriptWords' words).
QSet<QString> words(const QString &text);
// How many distinct `words` the text has.
qsizetype wordCount(QAnyStringView text);

// Whether microphone text spoken at `time` repeats call lines near it; lines
// spoken by "You" in `call` are ignored. Text without words counts as echo.
bool isEcho(const QString &text, double time, const std::vector<MeetingRecord::Line> &call);

// The lines without the echoed "You" lines; when most of them are echoes (at
// least 8 lines, 70 %), short "You" lines go as well.
std::vector<MeetingRecord::Line> withoutEchoes(const std::vector<MeetingRecord::Line> &lines);
// The indexes (ascending) of the lines withoutEchoes keeps; `words` holds
// the words of `lines`, cut by the caller when it needs them too.
std::vector<quint32> keptLines(std::span<const LineView> lines);
std::vector<quint32> keptLines(std::span<const LineView> lines, TranscriptWords &words);
// A copy of the record with `withoutEchoes` of its transcript.
MeetingRecord removingEchoes(const MeetingRecord &record);

} // namespace EchoFilter
} // namespace doduvadiv
