#include "demo/DemoSceneRecords.h"

namespace doduvadiv::Demo {

MeetingRecord salesCall(const QDateTime &) { return {}; }
PersonNote personNote(const QString &, const QString &, const QDateTime &) { return {}; }
OrgChart peopleOrgChart(const QDateTime &) { return {}; }
AskExchange statusExchange() { return {}; }
AskExchange draftExchange() { return {}; }
std::vector<MCPServer> mcpServers() { return {}; }
ArchiveItem canvas(const QDateTime &, const std::vector<MeetingRecord> &) { return {}; }
QString canvasBadge(int) { return {}; }
Recipe myRecipe() { return {}; }
Recipe teamRecipe() { return {}; }

} // namespace doduvadiv::Demo
