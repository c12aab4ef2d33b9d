#pragma once

#include "memory/OrgChart.h"
#include "team/Discussion.h"
#include "team/Shares.h"
#include "team/TeamActivity.h"
#include "team/TeamTools.h"
#include "team/Teams.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace doduvadiv::TeamPageRules {

// The letters of a person's avatar: the first character of an address, else
// of the first two blank-separated words; whole graphemes, fully upper-cased
// ("ß" gives "SS").
QString initials(const QString &text);
// A face's hue in [0, 1): the same name, the same colour, in every run.
double hue(const QString &name);

// "1 member", "3 members": every counted noun goes through here.
QString counted(qint64 n, const QString &one, const QString &many);

// The page header's one line: members, notes this week, team terms, top sharer.
QString pulseLine(qint64 members, const TeamActivity::Pulse &pulse, qint64 terms);

// The user's own row first, then by display name in code-point order.
bool memberBefore(const Teams::Member &a, const Teams::Member &b);

// Departments (members without one under "Other") by size, largest first;
// ties keep the order in which the groups first appear.
std::vector<std::pair<QString, qint64>> orgGroups(const OrgChart &chart, qsizetype limit);

// The invite sheet's height for its listed entries and whether it shows a problem.
int inviteHeight(qsizetype entries, bool problem);

QString triggerTitle(TeamTools::Trigger trigger);

// The last rule run's line: "Last run: …" or "Last run failed: …".
QString lastRunText(const TeamTools::Run &run);

// "From “<title>” · assigned by <name>".
QString assignedCaption(const Discussion::Assigned &item);

enum class NotesFilter { All, Teammates, Mine };
QString title(NotesFilter filter);
bool keeps(NotesFilter filter, const Shares::Listed &recap);
QString emptyNotesText(NotesFilter filter);

// How many rows a list shows before "Show all" (and after).
inline constexpr int noticesShown = 4;
inline constexpr int noticesAll = 100;
inline constexpr int notesShown = 6;
inline constexpr int notesAll = 200;
inline constexpr int peopleShown = 8;
inline constexpr int meetingsShown = 5;
inline constexpr int chipsShown = 10;
inline constexpr int rulesShown = 4;
inline constexpr int orgGroupsShown = 6;

} // namespace doduvadiv::TeamPageRules
