#pragma once

#include "briefing/MeetingBriefing.h"
#include "calendar/UpcomingMeeting.h"
#include "learning/DailyReview.h"
#include "learning/StudyGuide.h"
#include "quiz/Quiz.h"
#include "records/ArchiveItem.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

// The preparation and practice records the demo seed gives the app model:
// the daily review, and for the first calendar meeting its briefing with
// talking points, sources, slide deck and prep quiz; beside them four quiz
// rounds, per-term progress and a study guide. Pure, any thread; `now` is the
// clock reading taken at the start of the seed.
namespace doduvadiv::Demo {

DailyReview dailyReview(const QDateTime &now);

// The briefing of `event` as first set: its id, title, start and attendees,
// the briefing text, createdAt = now, not notified, every optional empty.
// The seed then sets the members below one by one.
MeetingBriefing briefing(const UpcomingMeeting &event, const QDateTime &now);
QString talkingPoints();
QDateTime talkingPointsAt(const QDateTime &now); // now − 720 s
QStringList briefingSources();
// The slide deck for `event`: a presentation of six slides, createdAt now − 660 s.
ArchiveItem deck(const UpcomingMeeting &event, const QDateTime &now);
// The three prep questions, each with a new id.
std::vector<Quiz::Question> prepQuiz();

// The four practice rounds, oldest first.
std::vector<Quiz::Round> quizHistory(const QDateTime &now);
// Four terms' progress, each recorded answer by answer at now.
Quiz::ProgressMap quizProgress(const QDateTime &now);
StudyGuide studyGuide(const QDateTime &now);

// The key a term is practised under: the term in lower case.
QString termKey(const QString &term);

} // namespace doduvadiv::Demo
