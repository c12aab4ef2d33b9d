#pragma once

#include "records/TranscriptSegment.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace doduvadiv {

// Reads a plain-text transcript ("[00:01:05] Anna: Hello") into timed
// segments for replays. Lines without a time stamp are placed by an assumed
// speaking rate; time never runs backwards.
namespace TranscriptFile {

constexpr double wordsPerSecond = 2.5;

std::vector<TranscriptSegment> parse(const QString &text);

// "[m:s]" or "[h:m:s]" at the start of a line: the seconds and the rest of the line.
std::optional<std::pair<double, QString>> leadingTimestamp(const QString &line);

} // namespace TranscriptFile
} // namespace doduvadiv
