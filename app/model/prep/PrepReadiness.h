#pragma once

#include "briefing/MeetingBriefing.h"
#include "calendar/UpcomingMeeting.h"
#include "quiz/Quiz.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <optional>
#include <vector>

namespace doduvadiv {

// The rules of the Prep page's meeting cards, pure: which coming meetings get
// a card, what a card's readiness line says and in which colour, which
// controls it offers, and the line under its title. Any thread.
namespace PrepReadiness {

inline constexpr qint64 windowSeconds = 48 * 3600;
inline constexpr int maxCards = 4;

// Meetings not yet ended that start within the next 48 hours (both bounds
// strict), earliest first, ties in their given order; at most four.
std::vector<UpcomingMeeting> upcoming(const std::vector<UpcomingMeeting> &meetings, const QDateTime &now);

// What of the model's state the line and the controls read.
struct State {
    QSet<QString> writingBriefing;  // event ids
    QSet<QString> refiningBriefing; // briefing ids
    QSet<QString> writingSlides;    // briefing ids
    QSet<QString> writingPrepQuiz;  // briefing ids
    QSet<QString> archive;          // artifact ids
    bool briefMeBefore = true;
    bool configured = false;
};

// The card's last prep round: the newest recorded under the meeting's id,
// else under its briefing's id (a briefing matched by title and start keeps
// the id it was written for, and rounds are recorded under that one).
std::optional<Quiz::Round> lastRound(const std::function<std::optional<Quiz::Round>(const QString &)> &lastPrep,
                                     const UpcomingMeeting &event, const std::optional<MeetingBriefing> &briefing);

// The readiness line: the first of six rules that applies.
QString readiness(const std::optional<MeetingBriefing> &briefing, const std::optional<Quiz::Round> &last,
                  const UpcomingMeeting &event, const State &state, bool presenting);

// The line's colour follows the last round alone.
enum class Tone { Secondary, Orange, Green };
Tone tone(const std::optional<Quiz::Round> &last);

// "in 2 hours · 3:00 PM": the start relative to now, then its time of day.
QString byline(const UpcomingMeeting &event, const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone());

// The card's controls, by the first state that matches.
struct Controls {
    enum class Lead { WritingBriefing, BriefMe, Briefing };
    enum class Slides { None, Writing, Open };
    enum class Quiz { Begin, Writing, Write };
    Lead lead = Lead::BriefMe;
    // The rest only with a briefing.
    Slides slides = Slides::None;
    QString briefingLabel; // "Briefing" or "Talking points"
    Quiz quiz = Quiz::Write;
    QString quizLabel; // "Am I ready?", "Check again" or "Write prep quiz"
    bool quizEnabled = true;
    bool operator==(const Controls &) const = default;
};
Controls controls(const std::optional<MeetingBriefing> &briefing, const std::optional<Quiz::Round> &last,
                  const UpcomingMeeting &event, const State &state);

} // namespace PrepReadiness
} // namespace doduvadiv
