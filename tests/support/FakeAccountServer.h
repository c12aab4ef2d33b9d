#pragma once

#include "support/LoopbackServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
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
    QJsonObject json() const;
};

// A stand-in for the account server on a loopback port, speaking its routes'
// wire format. Every route wants "x-goog-api-key" equal to the token (401
// otherwise); refusals carry {"error":{"message":…}}. Installed as the
// account server's address while it lives. Replies can be scripted per route
// to test malformed answers.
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
    QJsonArray memberRules;                   // handed back by saves and assignments
    qint64 nextId = 1;

private:
    ScriptedResponse answer(const ReceivedRequest &received);
    std::optional<ScriptedResponse> route(const AccountRequest &request);
    ScriptedResponse save(const AccountRequest &request);
    ScriptedResponse discussion(Share &share, const AccountRequest &request);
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
    QList<Route> m_routes;
};

} // namespace doduvadiv::test
