#pragma once

#include "team/AccountClient.h"
#include "team/Teams.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <vector>

namespace doduvadiv {

namespace JSON {
class SimdObject;
}

// A team's tools as the account server describes them, and the stateless
// operations on them: the shared glossary, onboarding guides, browser
// sign-in, the team's single sign-on, connections and automation rules.
// Plain values decoded strictly; each operation one AccountClient::call,
// identifiers as single path segments; any thread.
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

// One connected tool of a team; at most one per kind. The secret is never
// sent back.
struct Connection {
    Kind kind = Kind::Slack;
    QMap<QString, QString> config; // "channel", "workspace", "site", "email", "portal"
    Teams::Person addedBy;
    // What the screens show beside the kind: "#channel" or "Webhook", the
    // Linear workspace, the Jira site without "https://", "Portal <id>".
    QString detail() const;
    QJsonObject toJson() const;
    template <typename Object> static Connection fromJson(const Object &object);
    bool operator==(const Connection &) const = default;
};

struct Connections {
    std::vector<Connection> connections;
    bool ready = false; // the server can hold connections for this team
    QJsonObject toJson() const;
    template <typename Object> static Connections fromJson(const Object &object);
    bool operator==(const Connections &) const = default;
};

// A target a connected tool offers a rule (a Linear team, a Jira project).
struct Option {
    QString id;
    QString name;
    QJsonObject toJson() const;
    template <typename Object> static Option fromJson(const Object &object);
    bool operator==(const Option &) const = default;
};
inline size_t qHash(const Option &option, size_t seed = 0) { return ::qHash(option.id, seed) ^ ::qHash(option.name); }

// One recorded run of a rule; identified by `id`.
struct Run {
    QString id;
    QString rule;
    QString subject;
    bool ok = false;
    QString detail;
    QString created; // as the server writes it
    QJsonObject toJson() const;
    template <typename Object> static Run fromJson(const Object &object);
    bool operator==(const Run &) const = default;
};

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
    // None without `linkExpires`, and for a number no date can hold.
    std::optional<QDateTime> linkExpiryDate() const;
    std::optional<QDateTime> updatedDate() const;
    QJsonObject toJson() const;
    template <typename Object> static Guide fromJson(const Object &object);
    bool operator==(const Guide &) const = default;
};

// The reply of turning a guide's view-only link on or off.
struct GuideLink {
    bool hasLink = false;
    std::optional<double> linkExpires; // milliseconds since 1970
    std::optional<QString> linkURL;
    QJsonObject toJson() const;
    template <typename Object> static GuideLink fromJson(const Object &object);
    bool operator==(const GuideLink &) const = default;
};

// One entry of a team's shared glossary; identified by `id`.
struct Term {
    QString id;
    QString term;
    QString meaning;
    Teams::Person addedBy;
    Teams::Person updatedBy;
    bool canDelete = false; // the server's say
    QJsonObject toJson() const;
    template <typename Object> static Term fromJson(const Object &object);
    bool operator==(const Term &) const = default;
};

// A team's rules and its recent runs, newest first.
struct Rules {
    std::vector<Rule> rules;
    std::vector<Run> runs;
    QJsonObject toJson() const;
    template <typename Object> static Rules fromJson(const Object &object);
    bool operator==(const Rules &) const = default;
};

// ---- connections and rules: each takes the workspace, then the session token ----

QCoro::Task<Connections> connections(QString workspace, QString token);
// Sent as given, an empty config as {}; gives the team's connections after it.
QCoro::Task<Connections> connect(Kind kind, QString secret, QMap<QString, QString> config, QString workspace, QString token);
QCoro::Task<void> disconnect(Kind kind, QString workspace, QString token);
QCoro::Task<std::vector<Option>> options(Kind kind, QString workspace, QString token);

QCoro::Task<Rules> rules(QString workspace, QString token);
QCoro::Task<Rules> addRule(Trigger trigger, Action action, QMap<QString, QString> options, Rule::Via via,
                           QString workspace, QString token);
QCoro::Task<Rules> setRule(QString id, bool enabled, QString workspace, QString token);
QCoro::Task<void> deleteRule(QString id, QString workspace, QString token);
// The outcome of a member rule run on this computer.
QCoro::Task<void> report(QString rule, QString workspace, QString subject, bool ok, QString detail, QString token);

// ---- browser sign-in: single sign-on and the providers; no token ----

// Whether an address signs in through its team's single sign-on.
struct SSOCheck {
    bool sso = false;
    bool required = false;
    std::optional<QString> workspace; // as the server names it
    QJsonObject toJson() const;
    template <typename Object> static SSOCheck fromJson(const Object &object);
    bool operator==(const SSOCheck &) const = default;
};

// The browser address that starts a sign-in, and the secret that redeems
// its code: 64 lower-case hex digits whose SHA-256 the address carries.
struct SSOStart {
    QUrl url;
    QString pickup;
};

enum class Provider { Google, Microsoft };
inline constexpr Provider allProviders[] = {Provider::Google, Provider::Microsoft};
QString rawValue(Provider provider);
std::optional<Provider> providerFrom(QStringView raw);

QCoro::Task<SSOCheck> checkSSO(QString email);
// "sso/start?email=…&device=…&handoff=…"; none when the server's address
// forms no URL. Nothing is sent.
std::optional<SSOStart> startSSO(const QString &email, const QString &device);
// "oauth/<provider>/start?device=…&handoff=…", likewise.
std::optional<SSOStart> startSignIn(Provider provider, const QString &device);
// The providers the server offers; empty on any failure.
QCoro::Task<QSet<Provider>> providers();
// The code the browser handed back, with this start's pickup.
QCoro::Task<AccountClient::SignIn> redeemSSO(QString code, QString pickup);

// ---- a team's own single sign-on: each takes the workspace, then the token ----

struct SSOSetup {
    struct Provider {
        QString domain;
        QString issuer;
        QString clientId;
        bool required = false;
        bool verified = false;       // someone signed in with it
        bool domainVerified = false; // false when missing
        QString dnsRecord;           // the TXT record to publish; empty when missing
        bool operator==(const Provider &) const = default;
    };
    std::optional<Provider> sso; // none while nothing is saved
    QString domain;
    QString redirectURI;
    QJsonObject toJson() const;
    template <typename Object> static SSOSetup fromJson(const Object &object);
    bool operator==(const SSOSetup &) const = default;
};

QCoro::Task<SSOSetup> ssoSetup(QString workspace, QString token);
// An empty secret is left out, keeping the one saved on the server.
QCoro::Task<SSOSetup> saveSSO(QString issuer, QString clientID, QString clientSecret, bool required, QString workspace,
                              QString token);
QCoro::Task<SSOSetup> verifySSODomain(QString workspace, QString token);
QCoro::Task<SSOSetup> removeSSO(QString workspace, QString token);

// ---- glossary and guides: each takes the workspace, then the session token ----

QCoro::Task<std::vector<Term>> glossary(QString workspace, QString token);
// The same in two steps: the reply as it came, then its terms. A caller that
// holds terms from an equal reply need not decode it again.
QCoro::Task<QByteArray> glossaryReply(QString workspace, QString token);
std::vector<Term> glossaryTerms(const QByteArray &reply);
// Adds the term or changes its meaning, as the server decides; gives the stored entry.
QCoro::Task<Term> saveTerm(QString term, QString meaning, QString workspace, QString token);
QCoro::Task<void> deleteTerm(QString id, QString workspace, QString token);

QCoro::Task<std::vector<Guide>> guides(QString workspace, QString token);
// The same in two steps, as for the glossary.
QCoro::Task<QByteArray> guidesReply(QString workspace, QString token);
std::vector<Guide> guidesIn(const QByteArray &reply);
QCoro::Task<Guide> guide(QString id, QString workspace, QString token);
// Without an id a new guide, with one that guide's title and text replaced.
QCoro::Task<Guide> saveGuide(std::optional<QString> id, QString title, QString body, QString workspace, QString token);
// On: a new link living `days` days (0: never expiring); off: no link.
QCoro::Task<GuideLink> guideLink(QString id, bool on, int days, QString workspace, QString token);
QCoro::Task<void> deleteGuide(QString id, QString workspace, QString token);

} // namespace TeamTools

} // namespace doduvadiv
