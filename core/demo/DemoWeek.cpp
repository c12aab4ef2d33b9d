#include "demo/DemoWeek.h"

namespace doduvadiv::Demo {

QString profileName() { return {}; }
QString profileRole() { return {}; }
std::vector<WeekMeeting> weekMeetings(const QDateTime &, const std::vector<Step> &) { return {}; }
std::vector<Space> weekSpaces() { return {}; }
std::vector<SavedChat> weekChats(const QDateTime &) { return {}; }
std::vector<WorkItem> weekTasks(const QDateTime &, const std::vector<WeekMeeting> &) { return {}; }

} // namespace doduvadiv::Demo
