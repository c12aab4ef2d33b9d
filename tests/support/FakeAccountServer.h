#pragma once

#include "support/LoopbackServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <optional>

namespace doduvadiv::test {

// One request to the account server, its path read back: the segments
// percent-decoded, the query split.
struct AccountRequest {
    QByteArray method;
    QStringList segments;
    QUrlQuery query;
    QByteArray rawPath; // as sent, with the query
    std::optional<QByteArray> key; // "x-goog-api-key"; none when the header was not sent
    QByteArray contentType;
    QByteArray body;
    QString caller; // the e-mail of the live session whose token came; empty without one
    QString route;  // the route of the table it reached, "POST workspaces/*/join"; empty for none
    QJsonObject json() const;
};

// A stand-in for the account server on a loopback port, speaking its routes'
// wire format, its data kept in memory. Every route but those of signing in
// wants "x-goog-api-key" to be the token of a live session (401 otherwise);
// a path it knows asked with another method, or a POST whose body lacks a
// member or has one of another type, is a 400. Refusals carry
// {"error":{"message":…}}. Installed as the account server's address while
// it lives. Replies can be scripted per route to test malformed answers.
class FakeAccountServer {
public:
    explicit FakeAccountServer(QString token = QStringLiteral("session-token"));
    ~FakeAccountServer();
    FakeAccountServer(const FakeAccountServer &) = delete;
    FakeAccountServer &operator=(const FakeAccountServer &) = delete;

    QString base() const;
    QString token() const { return m_token; }
    const QList<AccountRequest> &requests() const { return m_requests; }
    const AccountRequest &last() const { return m_requests.last(); }

    // The next request whose method and path match gets `reply` instead of
    // the route's own answer (once). `path` is the decoded segments joined
    // with "/", without the query; an empty method matches any.
    void script(const QByteArray &method, const QString &path, ScriptedResponse reply);
    // Any request whose segments and query the handler answers (non-empty
    // optional) gets that reply; checked before the routes, after the key.
    using Route = std::function<std::optional<ScriptedResponse>(const AccountRequest &)>;
    void addRoute(Route route);

    static ScriptedResponse refusal(int status, const QString &message);

    // The next request whose method and path match (as for `script`) is
    // answered from the data as it is when it arrives, but the reply waits
    // for `release(path)`: a slow reply, overtaken on purpose.
    void hold(const QByteArray &method, const QString &path);
    // Sends the oldest reply held for that path; false when none waits.
    bool release(const QString &path) { return m_http.release(path); }

    // One route of the server and what a request to it must carry.
    struct RouteEntry {
        QByteArray method;
        QString pattern;       // segments joined by "/"; "*" stands for one identifier
        bool signedIn = true;  // wants the token of a live session
        QList<QPair<QString, QJsonValue::Type>> body; // members a POST must hold, with their types
        std::function<ScriptedResponse(const AccountRequest &, const QStringList &ids)> handle;
    };
    // Every route the server knows, in the order requests are matched.
    const QList<RouteEntry> &routeTable() const { return m_table; }

    // ---- accounts and their sessions ----
    struct Session {
        QString id;
        QString token;
        QString email;
        QString device;
        QString created;
        std::optional<QString> lastUsed;
    };
    QList<Session> sessions; // the constructor's token is the first, of `me`
    QMap<QString, QString> codes; // e-mail → the code last "e-mailed" by "signup"
    QMap<QString, QJsonObject> accounts; // e-mail → {"email", "name"?}
    // A new session of that account (made when missing); gives its token.
    QString signIn(const QString &email, const QString &device);
    // The sign-in reply: the token beside the account's fields.
    QJsonObject signInReply(const QString &email, const QString &device);

    // ---- team workspaces and their tools ----
    struct Team {
        QString id;
        QString name;
        std::optional<QString> domain;
        QString domainJoin = QStringLiteral("off");
        QList<QPair<QString, QString>> members; // e-mail, role, in joining order
        QList<QPair<QString, QString>> invites; // e-mail, role
        QMap<QString, QString> invitedBy;       // invited e-mail → who invited
        QStringList requests;                   // e-mails asking to join
        struct Term {
            QString id, term, meaning, addedBy, updatedBy;
        };
        QList<Term> glossary;
        struct Guide {
            QString id, title, body, updated, addedBy, updatedBy;
            bool hasLink = false;
            std::optional<double> linkExpires;
        };
        QList<Guide> guides;
        struct SSO {
            QString issuer, clientId, secret;
            bool required = false;
            bool verified = false;
            bool domainVerified = false;
            QString dnsRecord;
        };
        std::optional<SSO> sso;
        struct Connection {
            QString kind;
            QJsonObject config; // as the server reports it
            QString secret;     // kept here, never sent back
            QString addedBy;
        };
        QList<Connection> connections;
        QMap<QString, QJsonArray> toolOptions; // kind → [{"id", "name"}] its connected tool offers
        QList<QJsonObject> rules; // as listed: id, trigger, action, options, enabled, via
        QJsonArray runs;          // newest first
    };
    bool connectionsReady = true;
    QList<Team> teams;
    Team *team(const QString &id);
    // A workspace owned by `owner` (made an account when missing).
    Team &addTeam(const QString &name, const QString &owner, std::optional<QString> domain = std::nullopt);
    // ---- browser sign-in ----
    // Plays the browser on a start address: opens it and, when the server
    // sends it on to "doduvadiv://sso?code=…", gives that code; else
    // "status <n>" (or "no answer").
    static QString browse(const QUrl &url);
    QMap<QString, bool> oauthProviders{{"google", true}, {"microsoft", true}};
    QString oauthEmail = QStringLiteral("me@team.test"); // whom the provider's page signs in
    QSet<QString> publishedTXT; // the DNS TXT records the domains' owners published
    struct BrowserCode {
        QString email, device, handoff;
        QString team; // the workspace whose single sign-on it went through
    };
    QMap<QString, BrowserCode> browserCodes; // one-time code → the start it finished
    // The team whose verified single sign-on covers the address's domain.
    Team *ssoTeam(const QString &email);

    // The workspace as `caller` reads it.
    QJsonObject workspaceJson(const Team &team, const QString &caller) const;
    // The caller's role in the workspace; empty when not a member.
    static QString roleIn(const Team &team, const QString &email);
    // The refusal for a missing workspace, a caller outside it or (with
    // `manage`) one who is no owner or admin; none when allowed.
    std::optional<ScriptedResponse> refuseAccess(const QString &id, const QString &caller, bool manage);

    // ---- the server's own data, in memory ----
    // The signed-in user: owner of new shares and comments.
    QJsonObject me{{"email", "me@team.test"}, {"name", "Me"}};
    struct Share {
        QString id;
        QJsonObject owner;
        QString meetingId;
        QJsonValue workspace; // null for a link-only share
        QJsonObject recap;
        bool hasLink = false;
        std::optional<double> linkExpires;
        QJsonArray comments;
        QJsonArray assignments;
        QJsonArray people;
    };
    QList<Share> shares;
    Share *share(const QString &id);
    QJsonArray notices;  // Discussion notices as sent
    bool emails = true;
    QMap<QString, QJsonObject> reports;       // workspace → analytics report
    QMap<QString, QJsonObject> activity;      // workspace → last activity body
    // Handed back by saves and assignments when set; else the enabled member
    // rules of the share's team for that trigger.
    QJsonArray memberRules;
    qint64 nextId = 1;

private:
    ScriptedResponse answer(const ReceivedRequest &received);
    std::optional<ScriptedResponse> route(const AccountRequest &request);
    void addAccountRoutes();
    void addTeamRoutes();
    void addToolRoutes();
    void addSignInRoutes();
    void addAutomationRoutes();
    void add(QByteArray method, QString pattern, QList<QPair<QString, QJsonValue::Type>> body,
             std::function<ScriptedResponse(const AccountRequest &, const QStringList &)> handle, bool signedIn = true);
    const RouteEntry *match(const AccountRequest &request, QStringList &ids, bool &otherMethod) const;
    static std::optional<QString> shapeProblem(const RouteEntry &entry, const AccountRequest &request);
    ScriptedResponse save(const AccountRequest &request);
    ScriptedResponse discussion(Share &share, const AccountRequest &request);
    QJsonArray memberRulesFor(const QString &workspace, const char *trigger);
    QString newId(const char *prefix) { return QString::fromLatin1(prefix) + QString::number(nextId++); }

    LoopbackServer m_http;
    QString m_token;
    QList<AccountRequest> m_requests;
    struct Scripted {
        QByteArray method;
        QString path;
        ScriptedResponse reply;
    };
    QList<Scripted> m_scripted;
    QList<QPair<QByteArray, QString>> m_holds; // method, path
    QList<Route> m_routes;
    QList<RouteEntry> m_table;
};

} // namespace doduvadiv::test
