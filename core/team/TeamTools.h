#pragma once

#include "team/Teams.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringView>

#include <optional>

namespace doduvadiv {

namespace JSON {
class SimdObject;
}

// A team's tools as the account server describes them: the kinds of
// connection, automation rules and onboarding guides. Plain values; any thread.
namespace TeamTools {

// The tools a team can connect, in the order screens list them.
enum class Kind { Slack, Linear, Jira, Hubspot };
inline constexpr Kind allKinds[] = {Kind::Slack, Kind::Linear, Kind::Jira, Kind::Hubspot};
QString rawValue(Kind kind);
std::optional<Kind> kindFrom(QStringView raw);
QString title(Kind kind); // "Slack", "Linear", "Jira", "HubSpot"

enum class Trigger { RecapShared, ItemAssigned };
QString rawValue(Trigger trigger);
std::optional<Trigger> triggerFrom(QStringView raw);

// What a rule does; each needs the connection kind of the same position.
enum class Action { SlackPost, LinearIssue, JiraIssue, HubspotNote };
QString rawValue(Action action);
std::optional<Action> actionFrom(QStringView raw);
Kind kind(Action action);

struct Rule {
    enum class Via { Workspace, Member }; // who carries it out: the server, or a member's computer
    QString id;
    Trigger trigger = Trigger::RecapShared;
    Action action = Action::SlackPost;
    QMap<QString, QString> options; // "channel", "teamName", "team", "project", "issueType"
    bool enabled = true;
    Via via = Via::Workspace;

    QJsonObject toJson() const;
    // An unknown trigger or action fails; missing or unreadable options,
    // enabled and via read as empty, true and workspace.
    template <typename Object> static Rule fromJson(const Object &object);
    bool operator==(const Rule &) const = default;
};
QString rawValue(Rule::Via via);

struct Guide {
    QString id;
    QString title;
    QString preview;
    QString updated; // ISO-8601 text as the server writes it
    std::optional<QString> body;
    Teams::Person addedBy;
    Teams::Person updatedBy;
    bool canDelete = false;
    std::optional<bool> hasLink;
    std::optional<double> linkExpires; // milliseconds since 1970

    bool linkOpen() const { return hasLink.value_or(false); }
    std::optional<QDateTime> linkExpiryDate() const;
    std::optional<QDateTime> updatedDate() const;
    QJsonObject toJson() const;
    template <typename Object> static Guide fromJson(const Object &object);
    bool operator==(const Guide &) const = default;
};

} // namespace TeamTools

} // namespace doduvadiv
