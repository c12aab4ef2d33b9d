#pragma once

#include "records/MeetingRecord.h"

#include <QAnyStringView>
#include <QSet>
#include <QString>
#include <QStringView>
#include <span>
#include <vector>

namespace doduvadiv {

// Recognises microphone text that only repeats what the call audio said
// (the loudspeakers heard by the microphone).
namespace EchoFilter {

constexpr double window = 20.0;

// A transcript line read in place, its text wherever it is kept (UTF-16,
// or the UTF-8 of a stored transcript): the clean-up judges stored
// transcripts without making Line objects or decoding their texts.
struct LineView {
    double time = 0;
    QAnyStringView text;
    bool you = false;
};
std::vector<LineView> viewsOf(const std::vector<MeetingRecord::Line> &lines);

// Lower-cased runs of letters and digits, as a set. Not Keywords::words: every
// word counts (no length floor, no stop words) and code points, not clusters,
// are judged, which the echo thresholds were set on.
QSet<QString> words(const QString &text);
// How many `words` the text has, without making them.
qsizetype wordCount(QAnyStringView text);

// Whether microphone text spoken at `time` repeats call lines near it; lines
// spoken by "You" in `call` are ignored. Text without words counts as echo.
bool isEcho(const QString &text, double time, const std::vector<MeetingRecord::Line> &call);

// The lines without the echoed "You" lines; when most of them are echoes (at
// least 8 lines, 70 %), short "You" lines go as well.
std::vector<MeetingRecord::Line> withoutEchoes(const std::vector<MeetingRecord::Line> &lines);
// The indexes (ascending) of the lines withoutEchoes keeps.
std::vector<quint32> keptLines(std::span<const LineView> lines);
// A copy of the record with `withoutEchoes` of its transcript.
MeetingRecord removingEchoes(const MeetingRecord &record);

} // namespace EchoFilter
} // namespace doduvadiv
