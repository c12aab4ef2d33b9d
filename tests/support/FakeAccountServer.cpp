/*
 * Turns each HTTP request into an AccountRequest, picks a reply for it and keeps both the request
 * log and the server's data in memory. A request passes through scripted replies, the route table,
 * the session check, added handlers and the body check before a table handler runs. Older share
 * and notice routes sit in that table too, but hand over to one function that reads the path
 * again. Handlers change the public lists and maps directly, so a test can prepare or inspect the
 * same data. Held replies are marked last, when their content is already settled.
 */
#include "support/FakeAccountServer.h"

#include "net/ServiceAddresses.h"
#include "support/FakeAccountServerParts.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>

namespace doduvadiv::test {

QJsonObject AccountRequest::json() const { return QJsonDocument::fromJson(body).object(); }

// Takes over the account server address as soon as the port is known, then makes the account and
// session of `me`, so the constructor's token works from the first request. The route groups are
// added last, and their order is the order of matching.
FakeAccountServer::FakeAccountServer(QString token) : m_token(std::move(token)) {
    m_http.setHandler([this](const ReceivedRequest &r) {
        // This must come before m_requests.last(), which needs the entry that answer() appends.
        ScriptedResponse reply = answer(r);
        const AccountRequest &request = m_requests.last(); // every answer records its request
        const QString path = request.segments.join(u'/');
        // One hold catches one reply, and the oldest match is used up first. The handler has
        // already run by now, so a held POST has changed the data although its reply is still
        // waiting.
        for (qsizetype i = 0; i < m_holds.size(); ++i) {
            if ((m_holds[i].first.isEmpty() || m_holds[i].first == request.method) && m_holds[i].second == path) {
                m_holds.removeAt(i);
                reply.heldAs = path;
                break;
            }
        }
        return reply;
    });
    ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, base());
    accounts.insert(me.value("email").toString(), me);
    sessions.append({newId("session-"), m_token, me.value("email").toString(), QStringLiteral("Test computer"),
                     QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), std::nullopt});
    addAccountRoutes();
    addTeamRoutes();
    addToolRoutes();
    addSignInRoutes();
    addAutomationRoutes();
}

// The address is withdrawn here while m_http still exists, since members are destroyed after this
// body.
FakeAccountServer::~FakeAccountServer() {
    ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, QString());
}

QString FakeAccountServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_http.port()); }

void FakeAccountServer::script(const QByteArray &method, const QString &path, ScriptedResponse reply) {
    m_scripted.append({method, path, std::move(reply)});
}

void FakeAccountServer::addRoute(Route route) { m_routes.append(std::move(route)); }

ScriptedResponse FakeAccountServer::refusal(int status, const QString &message) {
    return ScriptedResponse::json(
        QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", message}}}}).toJson(QJsonDocument::Compact), status);
}

void FakeAccountServer::hold(const QByteArray &method, const QString &path) { m_holds.append({method, path}); }

// The order of the steps decides which refusal a faulty request gets: 401 comes before 404 or a
// wrong method, and those before a malformed body. Each way out appends the request to m_requests
// exactly once, which the handler set in the constructor relies on.
ScriptedResponse FakeAccountServer::answer(const ReceivedRequest &received) {
    AccountRequest request;
    request.method = received.method;
    request.rawPath = received.path;
    // "/shares?workspace=w1" gives the path "/shares" and the query "workspace=w1"; without a "?"
    // the whole text is the path.
    const qsizetype mark = received.path.indexOf('?');
    const QByteArray path = received.path.left(mark < 0 ? received.path.size() : mark);
    if (mark >= 0)
        request.query = QUrlQuery(QString::fromUtf8(received.path.mid(mark + 1)));
    // Splitting comes before decoding, so an encoded slash stays inside its segment:
    // "/shares/a%2Fb" becomes "shares" and "a/b".
    for (const QByteArray &piece : path.split('/').mid(1)) // the path starts with "/"
        request.segments.append(QUrl::fromPercentEncoding(piece));
    if (received.headers.contains("x-goog-api-key"))
        request.key = received.headers.value("x-goog-api-key");
    request.contentType = received.header("content-type");
    request.body = received.body;

    const QString joined = request.segments.join(u'/');
    // Scripted replies skip the session and body checks, so they work without a key, and the
    // request is logged with `caller` and `route` empty. Among several matches the oldest is
    // taken, so replies scripted for one path come out in order.
    for (qsizetype i = 0; i < m_scripted.size(); ++i) {
        if ((m_scripted[i].method.isEmpty() || m_scripted[i].method == request.method) && m_scripted[i].path == joined) {
            m_requests.append(request);
            return m_scripted.takeAt(i).reply;
        }
    }
    QStringList ids;
    bool otherMethod = false;
    const RouteEntry *entry = match(request, ids, otherMethod);
    if (entry)
        request.route = QString::fromLatin1(entry->method) + u' ' + entry->pattern;
    // An unknown path wants a session too: without one it gets 401, not 404. Only routes added
    // with signedIn false pass without a token, and their `caller` stays empty.
    if (!entry || entry->signedIn) {
        Session *session = nullptr;
        for (Session &s : sessions)
            if (request.key && s.token.toUtf8() == *request.key)
                session = &s;
        if (!session) {
            m_requests.append(request);
            return refusal(401, QStringLiteral("Sign in again"));
        }
        // Set before the handler runs, so a "sessions" listing already shows this very request as
        // the last use.
        session->lastUsed = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        request.caller = session->email;
    }
    // Logged once route and caller are filled in but before a handler can refuse it, so tests see
    // refused requests as well.
    m_requests.append(request);
    // The first added handler that returns a reply wins, even over a path the table lacks or a
    // body it would refuse.
    for (const Route &added : m_routes) {
        if (std::optional<ScriptedResponse> reply = added(request))
            return *reply;
    }
    if (!entry)
        return otherMethod ? refusal(400, QStringLiteral("Wrong method for this route"))
                           : refusal(404, QStringLiteral("No such route"));
    if (const std::optional<QString> problem = shapeProblem(*entry, request))
        return refusal(400, *problem);
    return entry->handle(request, ids);
}

const FakeAccountServer::RouteEntry *FakeAccountServer::match(const AccountRequest &request, QStringList &ids,
                                                              bool &otherMethod) const {
    for (const RouteEntry &entry : m_table) {
        const QStringList pattern = entry.pattern.split(u'/');
        if (pattern.size() != request.segments.size())
            continue;
        QStringList found;
        bool same = true;
        for (qsizetype i = 0; same && i < pattern.size(); ++i) {
            if (pattern[i] == u"*")
                found.append(request.segments[i]);
            else
                same = pattern[i] == request.segments[i];
        }
        if (!same)
            continue;
        if (entry.method != request.method) {
            otherMethod = true;
            continue;
        }
        ids = found;
        return &entry;
    }
    return nullptr;
}

// Each method but GET needs a JSON object, even where no members are listed: "{}" passes and an
// empty body does not. A missing member has the type Undefined and so fails the same comparison as
// a wrong type. Members that are not listed are ignored.
std::optional<QString> FakeAccountServer::shapeProblem(const RouteEntry &entry, const AccountRequest &request) {
    if (entry.method == "GET")
        return request.body.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("A GET carries no body"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("The body isn't a JSON object");
    const QJsonObject body = document.object();
    for (const auto &[key, type] : entry.body)
        if (body.value(key).type() != type)
            return QStringLiteral("Missing or wrong \"%1\"").arg(key);
    return std::nullopt;
}

void FakeAccountServer::add(QByteArray method, QString pattern, QList<QPair<QString, QJsonValue::Type>> body,
                            std::function<ScriptedResponse(const AccountRequest &, const QStringList &)> handle,
                            bool signedIn) {
    m_table.append({std::move(method), std::move(pattern), signedIn, std::move(body), std::move(handle)});
}

using namespace accountwire;

// Each call adds a session and leaves the account's earlier ones alive, so one e-mail can be
// signed in on several devices.
QString FakeAccountServer::signIn(const QString &email, const QString &device) {
    if (!accounts.contains(email))
        accounts.insert(email, QJsonObject{{"email", email}});
    QString token;
    // Four 64-bit numbers in hex make up to 64 digits; leading zeros are dropped, so the length
    // can vary.
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::global()->generate64(), 16);
    sessions.append({newId("session-"), token, email, device, stamp(), std::nullopt});
    return token;
}

QJsonObject FakeAccountServer::signInReply(const QString &email, const QString &device) {
    // signIn() runs first because it creates a missing account, whose fields are then copied
    // beside the token.
    QJsonObject reply{{"token", signIn(email, device)}};
    const QJsonObject account = accounts.value(email);
    for (auto it = account.begin(); it != account.end(); ++it)
        reply.insert(it.key(), it.value());
    return reply;
}

void FakeAccountServer::addAccountRoutes() {
    // Lets the table check session and body, then leaves the work to route(), which reads the
    // segments itself and needs no ids. A request that route() declines, such as GET "shares"
    // without a workspace in the query, becomes a 404.
    const auto legacy = [this](const AccountRequest &r, const QStringList &) {
        const std::optional<ScriptedResponse> reply = route(r);
        return reply ? *reply : refusal(404, QStringLiteral("No such route"));
    };
    // Accounts and sessions.
    add("POST", "signup", {{"email", Str}}, [this](const AccountRequest &r, const QStringList &) {
        // The range is 100000 to 999999, so the code has six digits and no leading zero. Signing
        // up again replaces the earlier code.
        codes.insert(r.json().value("email").toString(),
                     QString::number(100000 + QRandomGenerator::global()->bounded(900000)));
        return ok(QJsonObject{{"sent", true}});
    }, false);
    add("POST", "verify", {{"email", Str}, {"code", Str}, {"device", Str}}, [this](const AccountRequest &r, const QStringList &) {
        const QJsonObject body = r.json();
        const QString email = body.value("email").toString();
        // The contains() test matters: value() gives an empty string for an unknown e-mail, which
        // would equal an empty code in the body.
        if (!codes.contains(email) || codes.value(email) != body.value("code").toString())
            return refusal(403, QStringLiteral("That code is wrong or has expired"));
        // A code works once; a wrong guess returns above and leaves it valid.
        codes.remove(email);
        return ok(signInReply(email, body.value("device").toString()));
    }, false);
    add("GET", "account", {}, [this](const AccountRequest &r, const QStringList &) { return ok(accounts.value(r.caller)); });
    add("POST", "account", {{"name", Str}}, [this](const AccountRequest &r, const QStringList &) {
        QJsonObject &account = accounts[r.caller];
        const QString name = r.json().value("name").toString();
        // An empty name removes the member, so later replies leave "name" out instead of sending
        // an empty one.
        if (name.isEmpty())
            account.remove("name");
        else
            account.insert("name", name);
        return ok(account);
    });
    add("GET", "sessions", {}, [this](const AccountRequest &r, const QStringList &) {
        QJsonArray listed;
        for (const Session &s : sessions) {
            if (s.email != r.caller)
                continue;
            QJsonObject o{{"id", s.id}, {"device", s.device}, {"created", s.created}, {"current", r.key == s.token.toUtf8()}};
            // A session that has not been used yet is listed with a JSON null, not without the
            // member.
            o.insert("lastUsed", s.lastUsed ? QJsonValue(*s.lastUsed) : QJsonValue());
            listed.append(o);
        }
        return ok(QJsonObject{{"sessions", listed}});
    });
    add("POST", "sessions/revoke", {{"id", Str}}, [this](const AccountRequest &r, const QStringList &) {
        const QString id = r.json().value("id").toString();
        // The e-mail must match as well, so another account's session id gets the same 404 as an
        // unknown one.
        for (qsizetype i = 0; i < sessions.size(); ++i)
            if (sessions[i].id == id && sessions[i].email == r.caller) {
                sessions.removeAt(i);
                return ok(QJsonObject());
            }
        return refusal(404, QStringLiteral("No such session"));
    });
    add("POST", "signout", {}, [this](const AccountRequest &r, const QStringList &) {
        // After a removal the next session moves into place i, so i-- makes the loop look at that
        // place again.
        for (qsizetype i = 0; i < sessions.size(); ++i)
            if (r.key == sessions[i].token.toUtf8())
                sessions.removeAt(i--);
        return ok(QJsonObject());
    });

    // Shares, comments, notices, assignments, analytics and activity.
    add("GET", "shares", {}, legacy);
    // The empty member lists here leave only the JSON object check to the table; save() and
    // discussion() look for the members they need.
    add("POST", "shares", {}, legacy);
    add("GET", "shares/mine", {}, legacy);
    add("GET", "shares/*", {}, legacy);
    add("GET", "shares/*/discussion", {}, legacy);
    add("POST", "shares/*/comments", {}, legacy);
    add("POST", "shares/*/comments/*/edit", {}, legacy);
    add("POST", "shares/*/comments/*/delete", {}, legacy);
    add("POST", "shares/*/assign", {}, legacy);
    add("POST", "shares/*/done", {}, legacy);
    add("GET", "assignments", {}, legacy);
    add("GET", "notifications", {}, legacy);
    add("POST", "notifications/read", {}, legacy);
    add("POST", "notifications/settings", {}, legacy);
    add("GET", "workspaces/*/analytics", {}, legacy);
    add("POST", "workspaces/*/activity", {}, legacy);
}

// A non-empty `memberRules` is returned whole, whatever the workspace and trigger. Otherwise only
// the team's enabled rules with "via" set to "member" and this trigger are given, and an unknown
// team gives an empty array.
QJsonArray FakeAccountServer::memberRulesFor(const QString &workspace, const char *trigger) {
    if (!memberRules.isEmpty())
        return memberRules;
    QJsonArray found;
    if (const Team *t = team(workspace))
        for (const QJsonObject &rule : t->rules)
            if (rule.value("via").toString() == u"member" && rule.value("enabled").toBool() && rule.value("trigger").toString() == QLatin1String(trigger))
                found.append(rule);
    return found;
}

// The pointer leads into `shares`, so it must not be kept across an append or removal there.
FakeAccountServer::Share *FakeAccountServer::share(const QString &id) {
    for (Share &s : shares)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Serves the routes that the table passes on through `legacy`, telling them apart by method and
// segments. Ownership is judged against `me`, not r.caller, and compares whole objects, so name
// and e-mail must both be equal. No value means that nothing here fits.
std::optional<ScriptedResponse> FakeAccountServer::route(const AccountRequest &r) {
    const QStringList &p = r.segments;
    const bool get = r.method == "GET";
    const bool post = r.method == "POST";
    if (post && p == QStringList{"shares"})
        return save(r);
    if (get && p == QStringList{"shares"} && r.query.hasQueryItem("workspace")) {
        // Full decoding is needed to compare with the stored id, as QUrlQuery otherwise leaves
        // some characters percent-encoded.
        const QString workspace = r.query.queryItemValue("workspace", QUrl::FullyDecoded);
        QJsonArray listed;
        for (const Share &s : shares)
            if (s.workspace.toString() == workspace)
                listed.append(QJsonObject{{"id", s.id},
                                          {"title", s.recap.value("title")},
                                          {"startedAt", s.recap.value("startedAt")},
                                          {"withTranscript", !s.recap.value("transcript").toArray().isEmpty()},
                                          {"owner", s.owner},
                                          {"mine", s.owner == me}});
        return ok(QJsonObject{{"shares", listed}});
    }
    // Must come before the general "shares/…" block, which would look for a share with the id
    // "mine".
    if (get && p == QStringList{"shares", "mine"}) {
        QJsonArray mine;
        for (const Share &s : shares) {
            if (s.owner != me)
                continue;
            QJsonObject o{{"id", s.id},
                          {"meetingId", s.meetingId},
                          {"workspace", s.workspace},
                          {"withTranscript", !s.recap.value("transcript").toArray().isEmpty()},
                          {"hasLink", s.hasLink}};
            if (s.linkExpires)
                o.insert("linkExpires", *s.linkExpires);
            mine.append(o);
        }
        return ok(QJsonObject{{"shares", mine}});
    }
    if (p.size() >= 2 && p[0] == u"shares") {
        Share *found = share(p[1]);
        if (!found)
            return refusal(404, QStringLiteral("No such shared recap"));
        if (get && p.size() == 2)
            return ok(QJsonObject{{"id", found->id}, {"owner", found->owner}, {"recap", found->recap}});
        return discussion(*found, r);
    }
    if (get && p == QStringList{"assignments"}) {
        QJsonArray mine;
        // Goes through the shares of all owners, since anyone's share can hold an item assigned to
        // `me`; only the e-mail is compared.
        for (const Share &s : shares)
            for (const QJsonValue &a : s.assignments)
                if (a.toObject().value("assignee").toObject().value("email") == me.value("email"))
                    mine.append(QJsonObject{{"shareId", s.id},
                                            {"title", s.recap.value("title")},
                                            {"workspace", s.workspace},
                                            {"item", a.toObject().value("item")},
                                            {"done", a.toObject().value("done")},
                                            {"assignedBy", a.toObject().value("assignedBy")}});
        return ok(QJsonObject{{"assignments", mine}});
    }
    if (get && p == QStringList{"notifications"}) {
        // A notice without a "read" member counts as unread: of three notices with one read, the
        // result is 2.
        int unread = 0;
        for (const QJsonValue &n : notices)
            unread += n.toObject().value("read").toBool() ? 0 : 1;
        return ok(QJsonObject{{"notifications", notices}, {"unread", unread}, {"emails", emails}});
    }
    if (post && p == QStringList{"notifications", "read"}) {
        const QJsonObject body = r.json();
        // A body without "ids" marks all notices, while an empty "ids" array marks none.
        const bool all = !body.contains("ids");
        const QJsonArray ids = body.value("ids").toArray();
        for (auto n = notices.begin(); n != notices.end(); ++n) {
            QJsonObject o = n->toObject();
            if (all || ids.contains(o.value("id")))
                o.insert("read", true);
            *n = o;
        }
        return noContent();
    }
    if (post && p == QStringList{"notifications", "settings"}) {
        emails = r.json().value("emails").toBool();
        return noContent();
    }
    if (p.size() == 3 && p[0] == u"workspaces") {
        if (get && p[2] == u"analytics") {
            // A workspace without an entry in `reports` is how a test gets the refusal for people
            // outside the team.
            if (!reports.contains(p[1]))
                return refusal(403, QStringLiteral("Not a member of this team"));
            // The report is a copy, so "weeks" goes into this reply only. It repeats the query's
            // number, "weeks=4" giving 4, and is 0 when absent or not a number.
            QJsonObject report = reports.value(p[1]);
            report.insert("weeks", r.query.queryItemValue("weeks").toInt());
            return ok(report);
        }
        if (post && p[2] == u"activity") {
            activity.insert(p[1], r.json());
            return noContent();
        }
    }
    return std::nullopt;
}

// Creates or updates the share of one meeting and replies with only the members that apply to it.
// An update replaces workspace and recap but keeps the id, comments and assignments.
ScriptedResponse FakeAccountServer::save(const AccountRequest &r) {
    const QJsonObject body = r.json();
    // Only presence is checked, so null is accepted: a link-only share sends "workspace" as null.
    for (const char *key : {"meetingId", "workspace", "link", "linkDays", "recap"})
        if (!body.contains(QLatin1String(key)))
            return refusal(400, QStringLiteral("Missing %1").arg(QLatin1String(key)));
    // One share per meeting: saving again replaces its recap.
    Share *s = nullptr;
    for (Share &existing : shares)
        if (existing.meetingId == body.value("meetingId").toString() && existing.owner == me)
            s = &existing;
    if (!s) {
        // The pointer is taken after the append, which may move the list's elements.
        shares.append(Share{newId("share-"), me, body.value("meetingId").toString(), {}, {}, false, {}, {}, {}, {}});
        s = &shares.last();
    }
    s->workspace = body.value("workspace");
    s->recap = body.value("recap").toObject();
    const QString link = body.value("link").toString();
    const int days = body.value("linkDays").toInt();
    // A "link" other than "new" or "off" leaves the present link and its expiry alone, so a recap
    // can be saved again without touching them.
    if (link == u"new") {
        s->hasLink = true;
        // The expiry is in milliseconds since the epoch: 7 days add 604,800,000. Multiplying as
        // double matters, since 25 days are already 2,160,000,000, beyond a 32-bit int. Zero or
        // fewer days mean no expiry.
        s->linkExpires = days > 0 ? std::optional<double>(double(QDateTime::currentMSecsSinceEpoch()) + days * 86'400'000.0)
                                  : std::nullopt;
    } else if (link == u"off") {
        s->hasLink = false;
        s->linkExpires.reset();
    }
    QJsonObject saved{{"id", s->id}, {"hasLink", s->hasLink}};
    if (!s->workspace.isNull())
        saved.insert("workspace", s->workspace);
    if (s->hasLink)
        saved.insert("linkURL", QStringLiteral("https://links.team.test/") + s->id);
    if (s->linkExpires)
        saved.insert("linkExpires", *s->linkExpires);
    if (const QJsonArray rules = memberRulesFor(s->workspace.toString(), "recap_shared"); !rules.isEmpty())
        saved.insert("memberRules", rules);
    return ok(saved);
}

// Handles what lies below one share, with p[1] its id and p[2] the part asked for. The caller has
// already found the share, and changes go straight into it through the reference.
ScriptedResponse FakeAccountServer::discussion(Share &s, const AccountRequest &r) {
    const QStringList &p = r.segments;
    const QJsonObject body = r.json();
    if (r.method == "GET" && p.size() == 3 && p[2] == u"discussion")
        return ok(QJsonObject{{"comments", s.comments}, {"assignments", s.assignments}, {"people", s.people}});
    if (r.method != "POST")
        return refusal(405, QStringLiteral("Not allowed"));
    if (p.size() == 3 && p[2] == u"comments") {
        const QJsonObject comment{{"id", newId("comment-")}, {"author", me},           {"body", body.value("body")},
                                  {"mentions", body.value("mentions")}, {"created", stamp()}, {"mine", true},
                                  {"canDelete", true}};
        s.comments.append(comment);
        return ok(comment);
    }
    // The segments are "shares", the share's id, "comments", the comment's id and the verb, so
    // p[3] picks the comment and p[4] says what to do.
    if (p.size() == 5 && p[2] == u"comments") {
        for (qsizetype i = 0; i < s.comments.size(); ++i) {
            QJsonObject c = s.comments[i].toObject();
            if (c.value("id").toString() != p[3])
                continue;
            if (p[4] == u"delete") {
                s.comments.removeAt(i);
                return noContent();
            }
            if (p[4] == u"edit") {
                c.insert("body", body.value("body"));
                c.insert("mentions", body.value("mentions"));
                c.insert("edited", stamp());
                // `c` is a copy, so the edit is lost unless it is written back.
                s.comments[i] = c;
                return ok(c);
            }
        }
        return refusal(404, QStringLiteral("No such comment"));
    }
    if (p.size() == 3 && p[2] == u"assign") {
        // "email" must be present but may be null, which means the item is to have no assignee.
        if (!body.contains("item") || !body.contains("email"))
            return refusal(400, QStringLiteral("Missing item or email"));
        const QJsonValue item = body.value("item");
        // Earlier entries for the item go first, so an item has at most one assignee after this
        // call, and a new one starts with "done" false.
        for (qsizetype i = 0; i < s.assignments.size(); ++i)
            if (s.assignments[i].toObject().value("item") == item)
                s.assignments.removeAt(i--);
        if (!body.value("email").isNull()) {
            // Someone not listed in `people` is still accepted, with an empty name; a listed
            // person's whole object replaces this one.
            QJsonObject assignee{{"email", body.value("email")}, {"name", ""}};
            for (const QJsonValue &person : s.people)
                if (person.toObject().value("email") == body.value("email"))
                    assignee = person.toObject();
            s.assignments.append(QJsonObject{{"item", item}, {"assignee", assignee}, {"assignedBy", me}, {"done", false}});
        }
        // The reply has a body only when there are rules to hand back, so a client must cope with
        // both forms.
        const QJsonArray rules = memberRulesFor(s.workspace.toString(), "item_assigned");
        if (rules.isEmpty())
            return noContent();
        return ok(QJsonObject{{"memberRules", rules}, {"workspace", s.workspace}});
    }
    if (p.size() == 3 && p[2] == u"done") {
        // An item without an assignment changes nothing and still gets the same empty reply.
        for (auto a = s.assignments.begin(); a != s.assignments.end(); ++a) {
            QJsonObject o = a->toObject();
            if (o.value("item") == body.value("item"))
                o.insert("done", body.value("done"));
            *a = o;
        }
        return noContent();
    }
    return refusal(404, QStringLiteral("No such route"));
}

} // namespace doduvadiv::test
