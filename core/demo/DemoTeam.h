#pragma once

#include "calendar/UpcomingMeeting.h"
#include "memory/OrgChart.h"
#include "team/Discussion.h"
#include "team/TeamInsights.h"
#include "team/TeamTools.h"
#include "team/Teams.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The team the demo's team scenes show: the signed-in account (the standup
// host) in the demo company's workspace with six members, notices, an
// assigned item, a glossary, guides, an org chart, the next meetings and the
// analytics report. Server records are JSON texts read through the account
// server's decoders. Pure, any thread.
namespace doduvadiv::Demo {

// The team workspace's id (the "activeTeam" default and the glossary key).
inline const QString teamWorkspaceID = QStringLiteral("d0e1a2b3c4d5e6f7");
// What the default local workspace is named and whose address it records.
QString teamWorkspaceName();
QString teamAccountEmail();

Teams::Overview teams();
Teams::Workspace openTeam();
Discussion::Inbox inbox(const QDateTime &now);
std::vector<Discussion::Assigned> assigned();
// Seven terms, ids the 16-digit hexadecimal forms of 100 to 106.
std::vector<TeamTools::Term> teamGlossary();
// Demo::guides, without the first for the scene "guide-writing".
std::vector<TeamTools::Guide> teamGuides(const QDateTime &now, const std::optional<QString> &scene);
// Seven people of the demo company, from "Rippling".
OrgChart teamOrgChart(const QDateTime &now);
// "u1" tomorrow at 15:00 (calendar days, local zone) for 30 minutes, "u2" two
// hours later.
std::vector<UpcomingMeeting> teamUpcoming(const QDateTime &now);

// The eight-week analytics report up to now.
TeamInsights::Report teamReport(const QDateTime &now);

} // namespace doduvadiv::Demo
