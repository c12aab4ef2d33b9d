#pragma once

#include "memory/OrgChart.h"
#include "memory/Person.h"
#include "memory/PersonNote.h"
#include "records/UserProfile.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace doduvadiv {

// The people screens' rules, apart from any widget: the search, which person
// the detail shows, row subtitles, the org card's texts and links, how a note
// item splits into its text and its bracketed sources, and the avatar's size.
// Pure; any thread.
namespace PeopleRules {

// Name, e-mail, then the note's about text, as typed and ignoring case.
bool matches(const Person &person, const QString &about, const QString &search);
// The same search over texts folded ahead (GlossaryRules::caseFolded): a list folds its
// people once per revision and a keystroke only what was typed.
struct FoldedPerson {
    QString name, email;
};
FoldedPerson folded(const Person &person);
bool matchesFolded(const FoldedPerson &person, const QString &foldedAbout, const QString &foldedSearch);
// The person the detail shows: the selected one while shown, else the first; -1 for none.
int detailRow(const std::vector<Person> &shown, const std::optional<QString> &selection);
// The same over `count` shown rows whose ids `idAt` gives (a list need not copy its people).
int detailRow(qsizetype count, const std::function<QString(qsizetype)> &idAt, const std::optional<QString> &selection);

// The people met, then the chart's members not met yet (nor the user): a
// chart imported before any meeting already fills the list. Those have no
// meetings; they follow everyone met, by name, as people met at the same time do.
std::vector<Person> withChart(std::vector<Person> met, const OrgChart &chart, const UserProfile &profile);

// "1 meeting together", "3 meetings together".
QString meetingsTogether(qsizetype count);
// The row's second line: the note's role, else the chart's title (even an
// empty one), else the meetings together; for someone not met yet, their
// team from the chart, else "No meetings yet".
QString subtitle(const Person &person, const std::optional<PersonNote> &note, const std::optional<OrgChart> &chart);
// The note's role, else the chart member's title; none without either.
std::optional<QString> roleLine(const std::optional<PersonNote> &note, const std::optional<OrgChart::Member> &member);

// Department and team, the empty ones left out, joined by " › ".
QString teamText(const OrgChart::Member &member);
// The name, then " · " and the title when the member has one (even empty).
QString memberLabel(const OrgChart::Member &member);
// The person met whom a chart member names: same address (any case), else
// the same name once trimmed of space and punctuation and lower-cased.
std::optional<Person> personFor(const OrgChart::Member &member, const std::vector<Person> &people);

// One note item in pieces: Markdown text and bracketed sources ("[...]",
// brackets kept), paired from the left without nesting.
struct Piece {
    QString text;
    bool source = false;
    bool operator==(const Piece &) const = default;
};
QList<Piece> styled(const QString &item);

// The initials' point size at an avatar's size.
constexpr double avatarFontSize(double size) { return size * 0.38; }

// The chip card's lines; "No meetings yet" for someone not met.
QString countLine(const Person &person, const QString &lastMet);
// Empty without open tasks.
QString owedLine(const Person &person);

} // namespace PeopleRules
} // namespace doduvadiv
