#pragma once

#include "memory/OrgChart.h"
#include "memory/Person.h"
#include "team/TeamInsights.h"
#include "team/TeamTools.h"
#include "team/Teams.h"

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// What the team sheets and the team-tool settings decide, apart from their
// widgets: the org chart's tree and search, the analytics tiles, the rule
// editor's choices, the connect sheet's request and the single sign-on
// section's face. Pure; any thread.
namespace doduvadiv::TeamSheetRules {

// ---- org chart ----

// Who manages whom in one chart, worked out once: the same answers as
// OrgChart::manager and OrgChart::reports, which scan the whole chart per
// question. Positions are the chart's member indexes.
class OrgIndex {
public:
    OrgIndex() = default;
    explicit OrgIndex(const OrgChart &chart);

    qsizetype size() const { return qsizetype(m_manager.size()); }
    std::optional<qsizetype> manager(qsizetype member) const;
    // Chart order.
    const std::vector<qsizetype> &reports(qsizetype member) const { return m_reports[size_t(member)]; }
    // Members without a manager, most reports first, ties in chart order.
    const std::vector<qsizetype> &roots() const { return m_roots; }
    // A node's children: its reports by name in code-point order, ties in chart order.
    std::vector<qsizetype> children(qsizetype member) const;
    // Members whose name, title, department or team holds the text in any
    // case, in chart order; every member for an empty text.
    std::vector<qsizetype> search(const QString &text) const;
    // Whether one member matches a lower-cased search text.
    bool matches(qsizetype member, const QString &lowered) const;

private:
    const OrgChart *m_chart = nullptr;
    std::vector<std::optional<qsizetype>> m_manager;
    std::vector<std::vector<qsizetype>> m_reports;
    std::vector<qsizetype> m_roots;
    std::vector<QString> m_fields; // four lower-cased fields per member
};

// Team members listed without a chart: all for an empty text, else those
// whose shown name holds it in any case; team order.
std::vector<Teams::Member> matchingMembers(const std::vector<Teams::Member> &members, const QString &text);

// A chart line's second line: title, department and, in search results,
// "reports to <manager>", the present ones joined by " · ".
QString orgSubtitle(const OrgChart::Member &member, const std::optional<QString> &manager);
QString reportsLabel(qsizetype reports);
// The lower-cased addresses of the team's members.
QSet<QString> teamEmails(const std::vector<Teams::Member> &members);
bool onTeam(const OrgChart::Member &member, const QSet<QString> &emails);

// The known person a chart member is: by address when the member has one
// (people without one never match), else by normalised name.
class PersonLookup {
public:
    explicit PersonLookup(const std::vector<Person> &people);
    std::optional<QString> personID(const OrgChart::Member &member) const;

private:
    QHash<QString, QString> m_byEmail;
    QHash<QString, QString> m_byName;
};

// ---- analytics ----

enum class Metric { Meetings, Shared, Active };
inline constexpr Metric allMetrics[] = {Metric::Meetings, Metric::Shared, Metric::Active};
QString rawValue(Metric metric);
QString title(Metric metric);
qint64 value(const TeamInsights::Report::Week &week, Metric metric);

struct Tile {
    QString title;
    QString value;
    std::optional<double> trend;
    bool operator==(const Tile &) const = default;
};
// The five tiles; "Active this week" is the last week's active people over the team.
std::vector<Tile> tiles(const TeamInsights::Report &report, const QLocale &locale);
// 0.25 → "25%", -0.25 → "-25%" (the locale's signs), no fraction digits.
QString trendText(double trend, const QLocale &locale);
// 0 to 1 fraction digits in the locale; whole numbers as plain digits.
QString oneDecimal(double value, const QLocale &locale);

struct ChartPoint {
    QDateTime week;
    qint64 value = 0;
    bool operator==(const ChartPoint &) const = default;
};
// One point per weekly entry whose key reads as a date, in list order.
std::vector<ChartPoint> chartPoints(const TeamInsights::Report &report, Metric metric);
// "… and N person doesn't share them. …", the noun agreeing with N.
QString footnote(const TeamInsights::Report::Totals &totals);

// ---- team tools ----

// "<detail> · connected by <who>".
QString summary(const TeamTools::Connection &connection);
QString purpose(TeamTools::Kind kind);
QString howTo(TeamTools::Kind kind);
QString secretLabel(TeamTools::Kind kind);
// The configuration a connect sends, from the fields as typed.
QMap<QString, QString> connectConfig(TeamTools::Kind kind, const QString &channel, const QString &site,
                                     const QString &email);
// Spaces and tabs off both ends (line breaks stay).
QString trimmedBlanks(const QString &text);

// The rule editor's inputs and what follows from them.
struct RuleDraft {
    TeamTools::Trigger trigger = TeamTools::Trigger::RecapShared;
    std::optional<TeamTools::Action> action;
    std::optional<TeamTools::Option> target;
    QString typedTarget;
};
// The kinds connected for the team, in the server's order; empty before a load.
std::vector<TeamTools::Kind> connectedKinds(const std::optional<TeamTools::Connections> &connections);
// Every action, but no HubSpot note for an assigned item.
std::vector<TeamTools::Action> offeredActions(TeamTools::Trigger trigger);
// Whether the chosen action runs on a member's computer: its tool is not connected.
bool memberRun(const RuleDraft &draft, const std::vector<TeamTools::Kind> &connected);
bool needsTarget(const RuleDraft &draft, bool memberRun);
bool hasTarget(const RuleDraft &draft, bool memberRun);
bool canAdd(const RuleDraft &draft, bool memberRun);
// Linear and Jira pick from the server's targets when the tool is connected.
bool picksTarget(const RuleDraft &draft, bool memberRun);
// The typed target without blanks around it and without any "#".
QString cleanTarget(const QString &typed);
QMap<QString, QString> ruleOptions(const RuleDraft &draft, bool memberRun);

// ---- single sign-on ----

enum class SSOFace { Loading, LoadFailed, NewForm, EditForm, ProveDomain, NotTried, Working };
SSOFace ssoFace(const std::optional<TeamTools::SSOSetup> &setup, bool problem, bool editing);
bool ssoSaveEnabled(bool working, const QString &issuer, const QString &clientID, const QString &secret,
                    bool providerSaved);
bool ssoRequireEnabled(const TeamTools::SSOSetup::Provider &provider, bool working);
struct SSOValues {
    QString issuer;
    QString clientID;
    QString secret;
    bool operator==(const SSOValues &) const = default;
};
// What a save sends: the saved provider's issuer and client with no secret
// when the switch was turned, else the form's fields; issuer and client ID
// without blanks around them, the secret as typed.
SSOValues ssoValues(const std::optional<TeamTools::SSOSetup> &setup, bool editing, const QString &issuer,
                    const QString &clientID, const QString &secret);

} // namespace doduvadiv::TeamSheetRules
