#pragma once

#include "audio/EchoFilter.h"
#include "records/MeetingRecord.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace doduvadiv {

// Guesses who speaks on call-audio lines from hand-offs such as "Anna, go
// ahead" or "over to Anna": the lines after it are guessed to be Anna's.
namespace SpeakerGuess {

struct Handoff {
    enum class Kind { None, Named, Unnamed };
    Kind kind = Kind::None;
    QString name; // as written, for Named

    bool operator==(const Handoff &) const = default;
};

extern const QString nameFirstPattern;
extern const QString nameLastPattern;
extern const QString unnamedPattern;
extern const QStringList stopWords;

Handoff handoff(const QString &text);

// The same lines with the guesses of call-audio lines recomputed; "You"
// lines are left as they are. A first name shared by two different people
// among `names` is ambiguous and never guessed.
std::vector<MeetingRecord::Line> apply(const std::vector<MeetingRecord::Line> &lines, const QStringList &names);
// The guess apply gives each call-audio line of `lines`; empty for "You"
// lines (apply keeps theirs). `words` holds the words of `lines`, cut by a
// caller that needs them too.
std::vector<std::optional<QString>> guesses(std::span<const EchoFilter::LineView> lines, const QStringList &names);
std::vector<std::optional<QString>> guesses(std::span<const EchoFilter::LineView> lines, TranscriptWords &words,
                                            const QStringList &names);

} // namespace SpeakerGuess
} // namespace doduvadiv
