// The team tool routes of FakeAccountServer: the shared glossary and the
// onboarding guides with their view-only links.
#include "support/FakeAccountServer.h"
#include "support/FakeAccountServerParts.h"

namespace doduvadiv::test {

using namespace accountwire;

void FakeAccountServer::addToolRoutes() {
    const auto person = [this](const QString &email) {
        return QJsonObject{{"email", email}, {"name", accounts.value(email).value("name").toString()}};
    };
    // Those who added an entry, owners and admins may delete it.
    const auto mayDelete = [](const Team &t, const QString &addedBy, const QString &caller) {
        return addedBy == caller || roleIn(t, caller) != u"member";
    };
    const auto termJson = [person, mayDelete](const Team &t, const Team::Term &term, const QString &caller) {
        return QJsonObject{{"id", term.id},
                           {"term", term.term},
                           {"meaning", term.meaning},
                           {"addedBy", person(term.addedBy)},
                           {"updatedBy", person(term.updatedBy)},
                           {"canDelete", mayDelete(t, term.addedBy, caller)}};
    };
    const auto guideJson = [person, mayDelete](const Team &t, const Team::Guide &g, const QString &caller, bool withBody) {
        QJsonObject o{{"id", g.id},
                      {"title", g.title},
                      {"preview", g.body.left(140)},
                      {"updated", g.updated},
                      {"addedBy", person(g.addedBy)},
                      {"updatedBy", person(g.updatedBy)},
                      {"canDelete", mayDelete(t, g.addedBy, caller)},
                      {"hasLink", g.hasLink}};
        if (withBody)
            o.insert("body", g.body);
        if (g.linkExpires)
            o.insert("linkExpires", *g.linkExpires);
        return o;
    };
    const auto findGuide = [](Team &t, const QString &id) -> Team::Guide * {
        for (Team::Guide &g : t.guides)
            if (g.id == id)
                return &g;
        return nullptr;
    };

    // Glossary.
    add("GET", "workspaces/*/glossary", {}, [this, termJson](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
            return *refused;
        const Team &t = *team(ids[0]);
        QJsonArray terms;
        for (const Team::Term &term : t.glossary)
            terms.append(termJson(t, term, r.caller));
        return ok(QJsonObject{{"terms", terms}});
    });
    // The same term (in any letter case) gets its meaning changed; another is added.
    add("POST", "workspaces/*/glossary", {{"term", Str}, {"meaning", Str}}, [this, termJson](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
            return *refused;
        Team &t = *team(ids[0]);
        const QJsonObject body = r.json();
        const QString text = body.value("term").toString().trimmed();
        if (text.isEmpty())
            return refusal(400, QStringLiteral("Give the term"));
        for (Team::Term &term : t.glossary)
            if (term.term.compare(text, Qt::CaseInsensitive) == 0) {
                term.meaning = body.value("meaning").toString();
                term.updatedBy = r.caller;
                return ok(termJson(t, term, r.caller));
            }
        t.glossary.append({newId("term-"), text, body.value("meaning").toString(), r.caller, r.caller});
        return ok(termJson(t, t.glossary.last(), r.caller));
    });
    add("POST", "workspaces/*/glossary/*/delete", {}, [this, mayDelete](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
            return *refused;
        Team &t = *team(ids[0]);
        for (qsizetype i = 0; i < t.glossary.size(); ++i) {
            if (t.glossary[i].id != ids[1])
                continue;
            if (!mayDelete(t, t.glossary[i].addedBy, r.caller))
                return refusal(403, QStringLiteral("You can't delete this term"));
            t.glossary.removeAt(i);
            return noContent();
        }
        return refusal(404, QStringLiteral("No such term"));
    });

    // Guides.
    add("GET", "workspaces/*/guides", {}, [this, guideJson](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
            return *refused;
        const Team &t = *team(ids[0]);
        QJsonArray listed;
        for (const Team::Guide &g : t.guides)
            listed.append(guideJson(t, g, r.caller, false));
        return ok(QJsonObject{{"guides", listed}});
    });
    add("GET", "workspaces/*/guides/*", {}, [this, guideJson, findGuide](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
            return *refused;
        const Team::Guide *g = findGuide(*team(ids[0]), ids[1]);
        return g ? ok(guideJson(*team(ids[0]), *g, r.caller, true)) : refusal(404, QStringLiteral("No such guide"));
    });
    add("POST", "workspaces/*/guides", {{"title", Str}, {"body", Str}},
        [this, guideJson, findGuide](const AccountRequest &r, const QStringList &ids) {
            if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
                return *refused;
            Team &t = *team(ids[0]);
            const QJsonObject body = r.json();
            if (body.contains("id") && !body.value("id").isString())
                return refusal(400, QStringLiteral("Missing or wrong \"id\""));
            Team::Guide *g = nullptr;
            if (body.contains("id")) {
                g = findGuide(t, body.value("id").toString());
                if (!g)
                    return refusal(404, QStringLiteral("No such guide"));
            } else {
                t.guides.append({newId("guide-"), {}, {}, {}, r.caller, {}, false, std::nullopt});
                g = &t.guides.last();
            }
            g->title = body.value("title").toString();
            g->body = body.value("body").toString();
            g->updated = stamp();
            g->updatedBy = r.caller;
            return ok(guideJson(t, *g, r.caller, true));
        });
    add("POST", "workspaces/*/guides/*/link", {{"link", Str}}, [this, findGuide](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
            return *refused;
        Team::Guide *g = findGuide(*team(ids[0]), ids[1]);
        if (!g)
            return refusal(404, QStringLiteral("No such guide"));
        const QJsonObject body = r.json();
        const QString link = body.value("link").toString();
        if (link == u"new" && body.value("days").isDouble()) {
            const double days = body.value("days").toDouble();
            g->hasLink = true;
            g->linkExpires = days > 0 ? std::optional<double>(double(QDateTime::currentMSecsSinceEpoch()) + days * 86'400'000.0)
                                      : std::nullopt;
        } else if (link == u"off" && body.size() == 1) {
            g->hasLink = false;
            g->linkExpires.reset();
        } else {
            return refusal(400, QStringLiteral("Send \"new\" with days, or \"off\""));
        }
        QJsonObject reply{{"hasLink", g->hasLink}};
        if (g->linkExpires)
            reply.insert("linkExpires", *g->linkExpires);
        if (g->hasLink)
            reply.insert("linkURL", QStringLiteral("https://guides.team.test/") + g->id);
        return ok(reply);
    });
    add("POST", "workspaces/*/guides/*/delete", {}, [this, mayDelete](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
            return *refused;
        Team &t = *team(ids[0]);
        for (qsizetype i = 0; i < t.guides.size(); ++i) {
            if (t.guides[i].id != ids[1])
                continue;
            if (!mayDelete(t, t.guides[i].addedBy, r.caller))
                return refusal(403, QStringLiteral("You can't delete this guide"));
            t.guides.removeAt(i);
            return noContent();
        }
        return refusal(404, QStringLiteral("No such guide"));
    });
}

} // namespace doduvadiv::test
