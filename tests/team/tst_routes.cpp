/*
 * Checks the account client against a fake server, in both directions. The table of calls() is run
 * by clientCalls, which compares each request on the wire with its row and notes the route in
 * reached(). Then everyRouteHasACall compares those notes with the server's own route table, so it
 * depends on clientCalls having run before it in the same process. The refusals test leaves the
 * client aside and sends malformed requests derived from that route table. A new route therefore
 * needs an entry in calls() and a row in clientCalls_data, while its refusals follow by
 * themselves.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "support/FakeAccountServer.h"
#include "team/AccountClient.h"
#include "team/Discussion.h"
#include "team/Shares.h"
#include "team/TeamInsights.h"
#include "team/TeamTools.h"
#include "team/Teams.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <functional>
#include <memory>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_routes {

// Every identifier in these calls holds "/" and "?": it must stay one segment.
const QString X = QStringLiteral("a/b?c");
// X as it must appear in a path: "/" becomes %2F and "?" becomes %3F. Unescaped, the slash would
// start a new segment and the question mark a query, and the request would reach another route.
const QByteArray x = "a%2Fb%3Fc";

// Each client call by name, given the session token.
using Call = std::function<void(const QString &)>;
// The keys must agree with the first column of clientCalls_data. Calls made before sign-in ignore
// the token they are given, and their rows expect a request without one.
QMap<QString, Call> calls() {
    using namespace TeamTools;
    // Takes a task of whatever result type, waits for it and drops the result. An exception passes
    // through to clientCalls, which decides what to do with it.
    const auto run = [](auto task) { doduvadiv::waitFor(std::move(task)); };
    // Nearly all entries send their request themselves. startSSO and startSignIn just produce a
    // URL for the browser, so the fake's browse() has to open it for a request to arrive.
    return {
        {"requestCode", [=](const QString &) { run(AccountClient::requestCode("a@b.c")); }},
        {"verify", [=](const QString &) { run(AccountClient::verify("a@b.c", "123456", "D")); }},
        {"account", [=](const QString &t) { run(AccountClient::account(t)); }},
        {"setName", [=](const QString &t) { run(AccountClient::setName("N", t)); }},
        {"sessions", [=](const QString &t) { run(AccountClient::sessions(t)); }},
        {"revokeSession", [=](const QString &t) { run(AccountClient::signOut(X, t)); }},
        {"signOut", [=](const QString &t) { run(AccountClient::signOut(t)); }},
        {"checkSSO", [=](const QString &) { run(checkSSO("a@b.c")); }},
        {"startSSO", [=](const QString &) { FakeAccountServer::browse(startSSO("a@b.c", "D")->url); }},
        {"startSignIn", [=](const QString &) { FakeAccountServer::browse(startSignIn(Provider::Google, "D")->url); }},
        {"providers", [=](const QString &) { run(providers()); }},
        {"redeemSSO", [=](const QString &) { run(redeemSSO("c", "p")); }},
        {"ssoSetup", [=](const QString &t) { run(ssoSetup(X, t)); }},
        {"saveSSO", [=](const QString &t) { run(saveSSO("https://i", "c", "s", true, X, t)); }},
        {"verifySSODomain", [=](const QString &t) { run(verifySSODomain(X, t)); }},
        {"removeSSO", [=](const QString &t) { run(removeSSO(X, t)); }},
        {"overview", [=](const QString &t) { run(Teams::overview(t)); }},
        {"create", [=](const QString &t) { run(Teams::create("N", t)); }},
        {"workspace", [=](const QString &t) { run(Teams::workspace(X, t)); }},
        {"rename", [=](const QString &t) { run(Teams::rename(X, "N", t)); }},
        {"setDomainJoin", [=](const QString &t) { run(Teams::setDomainJoin(X, Teams::DomainJoin::Auto, t)); }},
        {"invite", [=](const QString &t) { run(Teams::invite(X, "e@x", Teams::Role::Member, t)); }},
        {"revokeInvite", [=](const QString &t) { run(Teams::revokeInvite(X, "e@x", t)); }},
        {"accept", [=](const QString &t) { run(Teams::accept(X, t)); }},
        {"decline", [=](const QString &t) { run(Teams::decline(X, t)); }},
        {"join", [=](const QString &t) { run(Teams::join(X, t)); }},
        {"approve", [=](const QString &t) { run(Teams::answer(X, "e@x", true, t)); }},
        {"deny", [=](const QString &t) { run(Teams::answer(X, "e@x", false, t)); }},
        {"setRole", [=](const QString &t) { run(Teams::setRole(X, "e@x", Teams::Role::Admin, t)); }},
        {"remove", [=](const QString &t) { run(Teams::remove(X, "e@x", t)); }},
        {"leave", [=](const QString &t) { run(Teams::leave(X, t)); }},
        {"deleteWorkspace", [=](const QString &t) { run(Teams::deleteWorkspace(X, t)); }},
        {"glossary", [=](const QString &t) { run(glossary(X, t)); }},
        {"saveTerm", [=](const QString &t) { run(saveTerm("T", "M", X, t)); }},
        {"deleteTerm", [=](const QString &t) { run(deleteTerm(X, X, t)); }},
        {"guides", [=](const QString &t) { run(guides(X, t)); }},
        {"guide", [=](const QString &t) { run(guide(X, X, t)); }},
        {"saveGuide", [=](const QString &t) { run(saveGuide(X, "T", "B", X, t)); }},
        {"guideLink", [=](const QString &t) { run(guideLink(X, true, 7, X, t)); }},
        {"deleteGuide", [=](const QString &t) { run(deleteGuide(X, X, t)); }},
        {"connections", [=](const QString &t) { run(connections(X, t)); }},
        {"connect", [=](const QString &t) { run(connect(Kind::Jira, "s", {{"site", "j"}}, X, t)); }},
        {"disconnect", [=](const QString &t) { run(disconnect(Kind::Jira, X, t)); }},
        {"options", [=](const QString &t) { run(options(Kind::Jira, X, t)); }},
        {"rules", [=](const QString &t) { run(rules(X, t)); }},
        {"addRule", [=](const QString &t) { run(addRule(Trigger::RecapShared, Action::JiraIssue, {{"project", "P"}}, Rule::Via::Member, X, t)); }},
        {"setRule", [=](const QString &t) { run(setRule(X, true, X, t)); }},
        {"deleteRule", [=](const QString &t) { run(deleteRule(X, X, t)); }},
        {"report", [=](const QString &t) { run(report(X, X, "S", true, "D", t)); }},
        {"saveShare", [=](const QString &t) { run(Shares::save({}, "M", X, Shares::LinkMode::Off, 0, t)); }},
        {"myShares", [=](const QString &t) { run(Shares::mine(t)); }},
        {"teamShares", [=](const QString &t) { run(Shares::list(X, t)); }},
        {"share", [=](const QString &t) { run(Shares::get(X, t)); }},
        {"thread", [=](const QString &t) { run(Discussion::thread(X, t)); }},
        {"comment", [=](const QString &t) { run(Discussion::comment(X, "B", {}, t)); }},
        {"editComment", [=](const QString &t) { run(Discussion::edit(X, X, "B", {}, t)); }},
        {"deleteComment", [=](const QString &t) { run(Discussion::deleteComment(X, X, t)); }},
        {"assign", [=](const QString &t) { run(Discussion::assign(X, "I", "e@x", t)); }},
        {"setDone", [=](const QString &t) { run(Discussion::setDone(X, "I", true, t)); }},
        {"assigned", [=](const QString &t) { run(Discussion::assigned(t)); }},
        {"inbox", [=](const QString &t) { run(Discussion::inbox(t)); }},
        {"markRead", [=](const QString &t) { run(Discussion::markRead(QStringList{"n1"}, t)); }},
        {"setEmails", [=](const QString &t) { run(Discussion::setEmails(false, t)); }},
        {"analytics", [=](const QString &t) { run(TeamInsights::report(X, 4, t)); }},
        {"stopCounts", [=](const QString &t) { run(TeamInsights::stopCounts(X, t)); }},
    };
}

// The routes the calls reached, checked against the table at the end.
QSet<QString> &reached() {
    // A function-local static outlives the single test rows, so the set grows over the whole of
    // clientCalls. Nothing clears it.
    static QSet<QString> routes;
    return routes;
}

class TestRoutes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each call of the client on the wire: its route of the server's table,
    // method, path (without the start's handoff), body ("*": not compared)
    // and whether the token went along.
    void clientCalls_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("token");
        // The common start of the workspace paths, "/workspaces/a%2Fb%3Fc", with the identifier
        // already escaped.
        const QByteArray w = "/workspaces/" + x;
        // Most calls need a session, so the token is expected unless a row says otherwise. Bodies
        // are compared byte by byte: the members have to stand in alphabetical order and without
        // spaces, as in code, device, email for verify.
        const auto row = [](const char *call, const char *route, const QByteArray &path, const QByteArray &body, bool token = true) {
            QTest::newRow(call) << QString::fromLatin1(call) << QString::fromLatin1(route) << path << body << token;
        };
        row("requestCode", "POST signup", "/signup", R"({"email":"a@b.c"})", false);
        row("verify", "POST verify", "/verify", R"({"code":"123456","device":"D","email":"a@b.c"})", false);
        row("account", "GET account", "/account", "");
        row("setName", "POST account", "/account", R"({"name":"N"})");
        row("sessions", "GET sessions", "/sessions", "");
        // The identifier travels in the body here, where it stays as it is; the escaping applies
        // to URLs.
        row("revokeSession", "POST sessions/revoke", "/sessions/revoke", R"({"id":"a/b?c"})");
        // A POST with nothing to say still sends an empty object. The server refuses a POST body
        // that isn't an object, as the refusals test shows.
        row("signOut", "POST signout", "/signout", "{}");
        row("checkSSO", "POST sso/check", "/sso/check", R"({"email":"a@b.c"})", false);
        // The path ends in "&" because clientCalls cuts it off where the handoff begins. The at
        // sign of the address is escaped to %40 in the query.
        row("startSSO", "GET sso/start", "/sso/start?email=a%40b.c&device=D&", "", false);
        // The provider is a segment of the path, so Provider::Google has to be written as "google"
        // to fit the star in the route.
        row("startSignIn", "GET oauth/*/start", "/oauth/google/start?device=D&", "", false);
        row("providers", "GET oauth/providers", "/oauth/providers", "", false);
        row("redeemSSO", "POST sso/redeem", "/sso/redeem", R"({"code":"c","pickup":"p"})", false);
        row("ssoSetup", "GET workspaces/*/sso", w + "/sso", "");
        row("saveSSO", "POST workspaces/*/sso", w + "/sso", "{\"clientId\":\"c\",\"clientSecret\":\"s\",\"issuer\":\"https://i\",\"required\":true}");
        row("verifySSODomain", "POST workspaces/*/sso/verify", w + "/sso/verify", "{}");
        row("removeSSO", "POST workspaces/*/sso/delete", w + "/sso/delete", "{}");
        row("overview", "GET workspaces", "/workspaces", "");
        row("create", "POST workspaces", "/workspaces", R"({"name":"N"})");
        row("workspace", "GET workspaces/*", w, "");
        row("rename", "POST workspaces/*", w, R"({"name":"N"})");
        // Shares its route with rename; the member in the body tells the two changes apart.
        row("setDomainJoin", "POST workspaces/*", w, R"({"domainJoin":"auto"})");
        // The member is called "emails" even for a single address, and its value is a plain
        // string, not an array.
        row("invite", "POST workspaces/*/invites", w + "/invites", R"({"emails":"e@x","role":"member"})");
        row("revokeInvite", "POST workspaces/*/invites/revoke", w + "/invites/revoke", R"({"email":"e@x"})");
        // Accepting and declining name the workspace in the body, so the identifier isn't escaped,
        // unlike in the calls under a workspace path.
        row("accept", "POST invites/accept", "/invites/accept", R"({"workspace":"a/b?c"})");
        row("decline", "POST invites/decline", "/invites/decline", R"({"workspace":"a/b?c"})");
        row("join", "POST workspaces/*/join", w + "/join", "{}");
        // Teams::answer serves this row and the next: its boolean selects the route, approve for
        // true and deny for false, and the body is the same.
        row("approve", "POST workspaces/*/requests/approve", w + "/requests/approve", R"({"email":"e@x"})");
        row("deny", "POST workspaces/*/requests/deny", w + "/requests/deny", R"({"email":"e@x"})");
        row("setRole", "POST workspaces/*/members/role", w + "/members/role", R"({"email":"e@x","role":"admin"})");
        row("remove", "POST workspaces/*/members/remove", w + "/members/remove", R"({"email":"e@x"})");
        // Leaving uses the route of remove with an empty body, where remove names an address. That
        // is why two calls reach this one route.
        row("leave", "POST workspaces/*/members/remove", w + "/members/remove", "{}");
        row("deleteWorkspace", "POST workspaces/*/delete", w + "/delete", "{}");
        row("glossary", "GET workspaces/*/glossary", w + "/glossary", "");
        row("saveTerm", "POST workspaces/*/glossary", w + "/glossary", R"({"meaning":"M","term":"T"})");
        // Two identifiers in one path, and each has to be escaped on its own to keep the star
        // pattern intact.
        row("deleteTerm", "POST workspaces/*/glossary/*/delete", w + "/glossary/" + x + "/delete", "{}");
        row("guides", "GET workspaces/*/guides", w + "/guides", "");
        row("guide", "GET workspaces/*/guides/*", w + "/guides/" + x, "");
        // The guide's ID is sent in the body when saving, whereas reading, linking and deleting
        // put it in the path.
        row("saveGuide", "POST workspaces/*/guides", w + "/guides", R"({"body":"B","id":"a/b?c","title":"T"})");
        // The arguments true and 7 become the link "new" and 7 days.
        row("guideLink", "POST workspaces/*/guides/*/link", w + "/guides/" + x + "/link", R"({"days":7,"link":"new"})");
        row("deleteGuide", "POST workspaces/*/guides/*/delete", w + "/guides/" + x + "/delete", "{}");
        row("connections", "GET workspaces/*/connections", w + "/connections", "");
        // The settings form an object of their own inside the body, and the kind is written in
        // lower case. The next two rows use the same "jira" as a path segment.
        row("connect", "POST workspaces/*/connections", w + "/connections", R"({"config":{"site":"j"},"kind":"jira","secret":"s"})");
        row("disconnect", "POST workspaces/*/connections/*/delete", w + "/connections/jira/delete", "{}");
        row("options", "GET workspaces/*/connections/*/options", w + "/connections/jira/options", "");
        row("rules", "GET workspaces/*/rules", w + "/rules", "");
        // The enum values go out in snake case: RecapShared as "recap_shared", JiraIssue as
        // "jira_issue" and Member as "member".
        row("addRule", "POST workspaces/*/rules", w + "/rules",
            R"({"action":"jira_issue","options":{"project":"P"},"trigger":"recap_shared","via":"member"})");
        row("setRule", "POST workspaces/*/rules/*", w + "/rules/" + x, R"({"enabled":true})");
        row("deleteRule", "POST workspaces/*/rules/*/delete", w + "/rules/" + x + "/delete", "{}");
        row("report", "POST workspaces/*/rules/*/report", w + "/rules/" + x + "/report", R"({"detail":"D","ok":true,"subject":"S"})");
        row("saveShare", "POST shares", "/shares", "*");
        row("myShares", "GET shares/mine", "/shares/mine", "");
        // As a query value the identifier is escaped just as in a path.
        row("teamShares", "GET shares", "/shares?workspace=" + x, "");
        row("share", "GET shares/*", "/shares/" + x, "");
        row("thread", "GET shares/*/discussion", "/shares/" + x + "/discussion", "");
        row("comment", "POST shares/*/comments", "/shares/" + x + "/comments", "*");
        row("editComment", "POST shares/*/comments/*/edit", "/shares/" + x + "/comments/" + x + "/edit", "*");
        row("deleteComment", "POST shares/*/comments/*/delete", "/shares/" + x + "/comments/" + x + "/delete", "{}");
        row("assign", "POST shares/*/assign", "/shares/" + x + "/assign", R"({"email":"e@x","item":"I"})");
        row("setDone", "POST shares/*/done", "/shares/" + x + "/done", R"({"done":true,"item":"I"})");
        row("assigned", "GET assignments", "/assignments", "");
        row("inbox", "GET notifications", "/notifications", "");
        row("markRead", "POST notifications/read", "/notifications/read", R"({"ids":["n1"]})");
        row("setEmails", "POST notifications/settings", "/notifications/settings", R"({"emails":false})");
        // The number of weeks goes into the query, and the route's pattern doesn't include it.
        row("analytics", "GET workspaces/*/analytics", w + "/analytics?weeks=4", "");
        // The call takes no flag; that counting stops is said by the fixed member "off".
        row("stopCounts", "POST workspaces/*/activity", w + "/activity", R"({"off":true})");
    }
    void clientCalls() {
        QFETCH(QString, call);
        // Each row gets a new server, so the count of requests below covers this call alone.
        FakeAccountServer server;
        // A name missing from calls() gives an empty function, which the next check reports
        // instead of letting it be called.
        const Call work = calls().value(call);
        QVERIFY(work);
        try {
            work(server.token());
        } catch (const std::exception &) {
            // Refusals of the data (no such team) are fine: the route is what counts.
        }
        // Exactly one request: a call that never reached the server and one that asked twice both
        // fail here. The check also has to come before last() is read.
        QCOMPARE(server.requests().size(), 1);
        const AccountRequest &r = server.last();
        // Noted before the comparisons, so a row that fails on its path or body doesn't make
        // everyRouteHasACall report the route as missing too.
        reached().insert(r.route);
        QFETCH(QString, route);
        QFETCH(QByteArray, path);
        QCOMPARE(r.route, route);
        // The first word of the route is the method, so "GET sso/start" expects GET.
        QCOMPARE(r.method, route.section(u' ', 0, 0).toLatin1());
        // The start URLs end with a handoff whose value the rows don't state. The path is compared
        // up to that point, so "device=D&" is the end that counts; paths without a handoff are
        // compared whole.
        const qsizetype handoff = r.rawPath.indexOf("handoff=");
        QCOMPARE(handoff < 0 ? r.rawPath : r.rawPath.left(handoff), path);
        QFETCH(QByteArray, body);
        if (body != "*")
            QCOMPARE(r.body, body);
        QFETCH(bool, token);
        // Without a session the key has to be absent, which is stricter than an empty one:
        // std::nullopt doesn't equal an empty value.
        QCOMPARE(r.key, token ? std::optional<QByteArray>(server.token().toUtf8()) : std::nullopt);
    }

    // The table is the index of the server's routes: every one has a call.
    void everyRouteHasACall() {
        // Qt Test runs the slots in the order they are declared, so clientCalls has filled the set
        // by now. Started by itself, this test finds the set empty and fails.
        FakeAccountServer server;
        QSet<QString> table;
        for (const FakeAccountServer::RouteEntry &entry : server.routeTable())
            table.insert(QString::fromLatin1(entry.method) + u' ' + entry.pattern);
        // The first difference holds routes that no call reached, the second routes that were
        // reached but aren't in the table. Both must be empty for the two sets to be equal.
        QCOMPARE(table - reached(), QSet<QString>());
        QCOMPARE(reached() - table, QSet<QString>());
    }

    // What the fake refuses on every route: another method, a body missing a
    // member it needs, no token where a session is needed.
    void refusals_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("status");
        // Needed here for its route table alone; refusals() starts another server for each row.
        FakeAccountServer server;
        QSet<QString> both; // patterns taken by GET and POST alike
        for (const FakeAccountServer::RouteEntry &a : server.routeTable())
            for (const FakeAccountServer::RouteEntry &b : server.routeTable())
                if (a.pattern == b.pattern && a.method != b.method)
                    both.insert(a.pattern);
        for (const FakeAccountServer::RouteEntry &e : server.routeTable()) {
            const QString path = QString(e.pattern).replace(u'*', QString::fromLatin1(x));
            const QString name = QString::fromLatin1(e.method) + u' ' + e.pattern;
            // Sends a token, and an empty object when the wrong method is POST, so that the method
            // is what remains to be refused.
            if (!both.contains(e.pattern))
                QTest::newRow(qPrintable(name + " other method")) << QByteArray(e.method == "GET" ? "POST" : "GET") << path
                                                                  << QByteArray(e.method == "GET" ? "{}" : "") << true << 400;
            // The empty object lacks every member the route asks for, though the row's name
            // mentions just the last. Routes that need no member get no such row.
            if (!e.body.isEmpty())
                QTest::newRow(qPrintable(name + " body lacks " + e.body.last().first))
                    << e.method << path << QByteArray("{}") << true << 400;
            // "[1]" is valid JSON, so this row tests the demand for an object and not the parsing.
            if (e.method == "POST")
                QTest::newRow(qPrintable(name + " body not an object")) << e.method << path << QByteArray("[1]") << true << 400;
            // The "{}" sent here may lack members as well, yet the expected status is 401 and not
            // 400: the session is checked before the body.
            if (e.signedIn)
                QTest::newRow(qPrintable(name + " without token")) << e.method << path << QByteArray(e.method == "GET" ? "" : "{}")
                                                                   << false << 401;
        }
    }
    // Builds the request by hand, because the faults wanted here, such as a wrong method or an
    // array as body, don't come from the client's own calls.
    void refusals() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, withToken);
        FakeAccountServer server;
        QNetworkAccessManager manager;
        // The path is already escaped, and QUrl keeps %2F and %3F as they are, so the identifier
        // reaches the server as one segment.
        QNetworkRequest request(QUrl(server.base() + u'/' + path));
        // The session token goes in this header; without it the server sees a caller who isn't
        // signed in.
        if (withToken)
            request.setRawHeader("x-goog-api-key", server.token().toUtf8());
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // The method is given as bytes, so one call serves GET and POST rows alike. The reply is
        // declared after the manager and is therefore destroyed before it.
        std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method, body));
        // The spy can be attached after sending, since the reply reports its end from the event
        // loop, which first runs inside wait(). The wait gives up after five seconds.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        // An HTTP error status still finishes the reply, so the status can be read as an attribute
        // and the body below as usual.
        QTEST(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), "status");
        // Always the server's own shape of a refusal.
        QVERIFY(!AccountClient::replyObject(reply->readAll()).value("error").toObject().value("message").toString().isEmpty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRoutes)
} // namespace tst_routes

#include "tst_routes.moc"
