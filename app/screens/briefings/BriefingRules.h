#pragma once

#include "briefing/MeetingBriefing.h"
#include "quiz/Quiz.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {
struct UserProfile;
}

namespace doduvadiv::app {

// What the briefing sheet shows, apart from any widget: which attendees get
// chips, which slides control and ready check apply, and the footer line.
// Pure; any thread.
namespace BriefingRules {

constexpr int chipLimit = 12;
constexpr int sourceLimit = 8;
// Questions counted while they are being written.
constexpr int questionsWhileWriting = 5;

// The attendee texts as stored, without groups and the user; the first 12.
QStringList chipAttendees(const QStringList &attendees, const UserProfile &profile);

enum class Slides { Writing, Open, Make, None };
Slides slidesControl(bool writingSlides, bool deckInArchive, bool hasTalkingPoints, bool presenting);

struct ReadyCheck {
    QString title;
    QString subtitle;
    // Empty while the questions are being written (a progress indicator stands there).
    QString button;
};
// None when there are no questions and none are being written.
std::optional<ReadyCheck> readyCheck(const std::optional<std::vector<Quiz::Question>> &questions, bool writing,
                                     const std::optional<Quiz::Round> &last);

// The provenance line: "Written <when> from A, B, and C." or from the user's memory.
QString provenance(const QString &when, const std::optional<QStringList> &sources);
// While talking points are written or refreshed.
QString refining(bool hasTalkingPoints);

} // namespace BriefingRules
} // namespace doduvadiv::app
