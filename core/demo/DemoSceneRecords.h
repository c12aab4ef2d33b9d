#pragma once

#include "learning/Recipe.h"
#include "mcp/MCPServer.h"
#include "memory/OrgChart.h"
#include "memory/PersonNote.h"
#include "records/ArchiveItem.h"
#include "records/MeetingRecord.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The fixed records the demo scenes put in place. Each is built afresh with
// new ids at the time given; pure, any thread.
namespace doduvadiv::Demo {

// A question and the Markdown answer the Ask playback streams.
struct AskExchange {
    QString question;
    QString answer;
};

// The renewal call with the largest customer: 26 hours before now, 34 minutes
// long, with its recap, answer reviews, score and follow-up e-mail.
MeetingRecord salesCall(const QDateTime &now);

// The person note for the people list's first person (id and name are theirs).
PersonNote personNote(const QString &personID, const QString &name, const QDateTime &now);

// The people page's five-member org chart.
OrgChart peopleOrgChart(const QDateTime &now);

// Ask: what was decided about the migration this week ("ask").
AskExchange statusExchange();
// Ask: a direct message with the cutover documents ("ask-draft").
AskExchange draftExchange();

// The four servers of the sources scenes.
std::vector<MCPServer> mcpServers();

// The cutover-readiness canvas, linked to the first meeting titled
// "Platform standup" in `meetings` when there is one.
ArchiveItem canvas(const QDateTime &now, const std::vector<MeetingRecord> &meetings);
// The number the canvas badge shows, e.g. "2 of 3 done".
QString canvasBadge(int done);

// The user's own recipe ("demo-board") and the team's ("demo-cutover").
Recipe myRecipe();
Recipe teamRecipe();

} // namespace doduvadiv::Demo
