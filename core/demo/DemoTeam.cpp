#include "demo/DemoTeam.h"

namespace doduvadiv::Demo {

QString teamWorkspaceName() { return {}; }
QString teamAccountEmail() { return {}; }
Teams::Overview teams() { return {}; }
Teams::Workspace openTeam() { return {}; }
Discussion::Inbox inbox(const QDateTime &) { return {}; }
std::vector<Discussion::Assigned> assigned() { return {}; }
std::vector<TeamTools::Term> teamGlossary() { return {}; }
std::vector<TeamTools::Guide> teamGuides(const QDateTime &, const std::optional<QString> &) { return {}; }
OrgChart teamOrgChart(const QDateTime &) { return {}; }
std::vector<UpcomingMeeting> teamUpcoming(const QDateTime &) { return {}; }
TeamInsights::Report teamReport(const QDateTime &) { return {}; }

} // namespace doduvadiv::Demo
