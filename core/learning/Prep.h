#pragma once

#include "quiz/Quiz.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {
struct MeetingBriefing;
struct TermEntry;
}

// Meeting prep: the prompt for a short readiness quiz written from a
// meeting's briefing and the parser of its reply; the lines about what the
// user recently got wrong; the prompt for the personal study guide. Pure
// functions, any thread.
namespace doduvadiv::Prep {

// Questions asked for.
inline constexpr int questionCount = 5;

QString quizPrompt(const MeetingBriefing &briefing, const QStringList &struggles);
// The questions of a model's reply, keyed "prep:<eventID>:<position>";
// none when no usable question came back. Shuffles choice options with `random`.
std::optional<std::vector<Quiz::Question>> parse(const QString &reply, const QString &eventID, Quiz::Random &random);

// One line per term missed in the rounds, most recently missed first, at most `limit`.
QStringList struggles(const std::vector<Quiz::Round> &rounds, qsizetype limit);
QString guidePrompt(const std::optional<Quiz::Report> &report, const QStringList &struggles,
                    const std::vector<TermEntry> &terms);

} // namespace doduvadiv::Prep
