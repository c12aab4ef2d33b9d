#include "support/FakeAccountServer.h"

#include "net/ServiceAddresses.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUrl>

namespace doduvadiv::test {

QJsonObject AccountRequest::json() const { return QJsonDocument::fromJson(body).object(); }

FakeAccountServer::FakeAccountServer(QString token) : m_token(std::move(token)) {
    m_http.setHandler([this](const ReceivedRequest &r) { return answer(r); });
    ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, base());
}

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

ScriptedResponse FakeAccountServer::answer(const ReceivedRequest &received) {
    AccountRequest request;
    request.method = received.method;
    request.rawPath = received.path;
    const qsizetype mark = received.path.indexOf('?');
    const QByteArray path = received.path.left(mark < 0 ? received.path.size() : mark);
    if (mark >= 0)
        request.query = QUrlQuery(QString::fromUtf8(received.path.mid(mark + 1)));
    for (const QByteArray &piece : path.split('/').mid(1)) // the path starts with "/"
        request.segments.append(QUrl::fromPercentEncoding(piece));
    if (received.headers.contains("x-goog-api-key"))
        request.key = received.headers.value("x-goog-api-key");
    request.contentType = received.header("content-type");
    request.body = received.body;
    m_requests.append(request);

    const QString joined = request.segments.join(u'/');
    for (qsizetype i = 0; i < m_scripted.size(); ++i) {
        if ((m_scripted[i].method.isEmpty() || m_scripted[i].method == request.method) && m_scripted[i].path == joined)
            return m_scripted.takeAt(i).reply;
    }
    if (request.key != m_token.toUtf8())
        return refusal(401, QStringLiteral("Sign in again"));
    for (const Route &added : m_routes) {
        if (std::optional<ScriptedResponse> reply = added(request))
            return *reply;
    }
    if (std::optional<ScriptedResponse> reply = route(request))
        return *reply;
    return refusal(404, QStringLiteral("No such route"));
}

namespace {
QByteArray compact(const QJsonValue &v) {
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}
ScriptedResponse ok(const QJsonValue &v) { return ScriptedResponse::json(compact(v)); }
ScriptedResponse noContent() { return ScriptedResponse::text({}, 204); }
QString stamp() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }
} // namespace

FakeAccountServer::Share *FakeAccountServer::share(const QString &id) {
    for (Share &s : shares)
        if (s.id == id)
            return &s;
    return nullptr;
}

std::optional<ScriptedResponse> FakeAccountServer::route(const AccountRequest &r) {
    const QStringList &p = r.segments;
    const bool get = r.method == "GET";
    const bool post = r.method == "POST";
    if (post && p == QStringList{"shares"})
        return save(r);
    if (get && p == QStringList{"shares"} && r.query.hasQueryItem("workspace")) {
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
        int unread = 0;
        for (const QJsonValue &n : notices)
            unread += n.toObject().value("read").toBool() ? 0 : 1;
        return ok(QJsonObject{{"notifications", notices}, {"unread", unread}, {"emails", emails}});
    }
    if (post && p == QStringList{"notifications", "read"}) {
        const QJsonObject body = r.json();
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
            if (!reports.contains(p[1]))
                return refusal(403, QStringLiteral("Not a member of this team"));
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

ScriptedResponse FakeAccountServer::save(const AccountRequest &r) {
    const QJsonObject body = r.json();
    for (const char *key : {"meetingId", "workspace", "link", "linkDays", "recap"})
        if (!body.contains(QLatin1String(key)))
            return refusal(400, QStringLiteral("Missing %1").arg(QLatin1String(key)));
    // One share per meeting: saving again replaces its recap.
    Share *s = nullptr;
    for (Share &existing : shares)
        if (existing.meetingId == body.value("meetingId").toString() && existing.owner == me)
            s = &existing;
    if (!s) {
        shares.append(Share{newId("share-"), me, body.value("meetingId").toString(), {}, {}, false, {}, {}, {}, {}});
        s = &shares.last();
    }
    s->workspace = body.value("workspace");
    s->recap = body.value("recap").toObject();
    const QString link = body.value("link").toString();
    const int days = body.value("linkDays").toInt();
    if (link == u"new") {
        s->hasLink = true;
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
    if (!memberRules.isEmpty())
        saved.insert("memberRules", memberRules);
    return ok(saved);
}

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
                s.comments[i] = c;
                return ok(c);
            }
        }
        return refusal(404, QStringLiteral("No such comment"));
    }
    if (p.size() == 3 && p[2] == u"assign") {
        if (!body.contains("item") || !body.contains("email"))
            return refusal(400, QStringLiteral("Missing item or email"));
        const QJsonValue item = body.value("item");
        for (qsizetype i = 0; i < s.assignments.size(); ++i)
            if (s.assignments[i].toObject().value("item") == item)
                s.assignments.removeAt(i--);
        if (!body.value("email").isNull()) {
            QJsonObject assignee{{"email", body.value("email")}, {"name", ""}};
            for (const QJsonValue &person : s.people)
                if (person.toObject().value("email") == body.value("email"))
                    assignee = person.toObject();
            s.assignments.append(QJsonObject{{"item", item}, {"assignee", assignee}, {"assignedBy", me}, {"done", false}});
        }
        if (memberRules.isEmpty())
            return noContent();
        return ok(QJsonObject{{"memberRules", memberRules}, {"workspace", s.workspace}});
    }
    if (p.size() == 3 && p[2] == u"done") {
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
