#include "demo/DemoPrep.h"

namespace doduvadiv::Demo {

DailyReview dailyReview(const QDateTime &) { return {}; }
MeetingBriefing briefing(const UpcomingMeeting &, const QDateTime &) { return {}; }
QString talkingPoints() { return {}; }
QDateTime talkingPointsAt(const QDateTime &now) { return now.addSecs(-720); }
QStringList briefingSources() { return {}; }
ArchiveItem deck(const UpcomingMeeting &, const QDateTime &) { return {}; }
std::vector<Quiz::Question> prepQuiz() { return {}; }
std::vector<Quiz::Round> quizHistory(const QDateTime &) { return {}; }
Quiz::ProgressMap quizProgress(const QDateTime &) { return {}; }
StudyGuide studyGuide(const QDateTime &) { return {}; }
QString termKey(const QString &term) { return term.toLower(); }

} // namespace doduvadiv::Demo
