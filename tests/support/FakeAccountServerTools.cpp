// The team tool routes of FakeAccountServer: the shared glossary and the
// onboarding guides with their view-only links.
#include "support/FakeAccountServer.h"
#include "support/FakeAccountServerParts.h"

namespace doduvadiv::test {

using namespace accountwire;

// Any member may read, add and edit terms and guides; only deleting is restricted. Each handler
// calls refuseAccess() first, and the lookups after it count on the team existing.
void FakeAccountServer::addToolRoutes() {
    // The name is an empty string when the account is unknown or has none.
    const auto person = [this](const QString &email) {
        return QJsonObject{{"email", email}, {"name", accounts.value(email).value("name").toString()}};
    };
    // Those who added an entry, owners and admins may delete it.
    const auto mayDelete = [](const Team &t, const QString &addedBy, const QString &caller) {
        // Needs refuseAccess() to have passed: an outsider's role is empty, which also differs
        // from "member" and would be allowed here.
        return addedBy == caller || roleIn(t, caller) != u"member";
    };
    // "canDelete" is worked out for the caller, so the same term can look different to two
    // members.
    const auto termJson = [person, mayDelete](const Team &t, const Team::Term &term, const QString &caller) {
        return QJsonObject{{"id", term.id},
                           {"term", term.term},
                           {"meaning", term.meaning},
                           {"addedBy", person(term.addedBy)},
                           {"updatedBy", person(term.updatedBy)},
                           {"canDelete", mayDelete(t, term.addedBy, caller)}};
    };
    // Shapes a guide for both the list and the single view. The list leaves out the body and
    // relies on the preview, its first 140 characters.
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
        // Milliseconds since the epoch; absent when there is no link or the link doesn't expire.
        if (g.linkExpires)
            o.insert("linkExpires", *g.linkExpires);
        return o;
    };
    // Returns a pointer into the team's guides so that callers can edit in place. It holds until
    // that list gains or loses an element.
    const auto findGuide = [](Team &t, const QString &id) -> Team::Guide * {
        for (Team::Guide &g : t.guides)
            if (g.id == id)
                return &g;
        return nullptr;
    };

    // Glossary.
    add("GET", "workspaces/*/glossary", {}, [this, termJson](const AccountRequest &r, const QStringList &ids) {
        // The false lets plain members through; the glossary is open to the whole team.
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
        // Trimmed before comparing, so " KPI " and "KPI" are the same term.
        const QString text = body.value("term").toString().trimmed();
        if (text.isEmpty())
            return refusal(400, QStringLiteral("Give the term"));
        // With "KPI" stored, posting "kpi" changes the meaning and updatedBy, while the stored
        // spelling, id and addedBy stay. The reference is not const because the entry is edited in
        // the list.
        for (Team::Term &term : t.glossary)
            if (term.term.compare(text, Qt::CaseInsensitive) == 0) {
                term.meaning = body.value("meaning").toString();
                term.updatedBy = r.caller;
                return ok(termJson(t, term, r.caller));
            }
        // The caller is entered twice, as the one who added the term and the one who last changed
        // it.
        t.glossary.append({newId("term-"), text, body.value("meaning").toString(), r.caller, r.caller});
        return ok(termJson(t, t.glossary.last(), r.caller));
    });
    add("POST", "workspaces/*/glossary/*/delete", {}, [this, mayDelete](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
            return *refused;
        Team &t = *team(ids[0]);
        for (qsizetype i = 0; i < t.glossary.size(); ++i) {
            // ids holds what the path's stars matched, in order: the team first, then the term.
            if (t.glossary[i].id != ids[1])
                continue;
            // Checked after the term is found, so an unknown id gives 404 and a term the caller
            // may not delete gives 403.
            if (!mayDelete(t, t.glossary[i].addedBy, r.caller))
                return refusal(403, QStringLiteral("You can't delete this term"));
            // Returning straight after the removal means the index needs no correction.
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
        // The false leaves out the bodies; a single guide has to be fetched for its full text.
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
    // Saves a guide: without "id" it adds one, with "id" it overwrites that one. Any member may do
    // either, and the answer carries the full body.
    add("POST", "workspaces/*/guides", {{"title", Str}, {"body", Str}},
        [this, guideJson, findGuide](const AccountRequest &r, const QStringList &ids) {
            if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
                return *refused;
            Team &t = *team(ids[0]);
            const QJsonObject body = r.json();
            // "id" is optional and so not in the route's member list; its type is checked by hand.
            if (body.contains("id") && !body.value("id").isString())
                return refusal(400, QStringLiteral("Missing or wrong \"id\""));
            Team::Guide *g = nullptr;
            if (body.contains("id")) {
                g = findGuide(t, body.value("id").toString());
                // An unknown id is refused rather than turned into a new guide.
                if (!g)
                    return refusal(404, QStringLiteral("No such guide"));
            } else {
                // Adds a guide with just its id and author, no link and no expiry. The lines
                // shared with an update fill in the rest.
                t.guides.append({newId("guide-"), {}, {}, {}, r.caller, {}, false, std::nullopt});
                // Taken after the append, since appending can move the elements.
                g = &t.guides.last();
            }
            // On an update, addedBy and the link stay as they were; title, body, time and last
            // editor are replaced.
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
        // "days" goes with "new" alone, so it can't be required of each request and is checked
        // here.
        if (link == u"new" && body.value("days").isDouble()) {
            const double days = body.value("days").toDouble();
            g->hasLink = true;
            // Seven days add 7 × 86,400,000 = 604,800,000 ms to the present time. Zero or a
            // negative number makes a link that doesn't expire, and drops an expiry set earlier.
            g->linkExpires = days > 0 ? std::optional<double>(double(QDateTime::currentMSecsSinceEpoch()) + days * 86'400'000.0)
                                      : std::nullopt;
        } else if (link == u"off" && body.size() == 1) {
            // "off" has to come alone; sending "days" with it ends in the 400 below.
            g->hasLink = false;
            // Cleared so that a link switched off doesn't go on showing an expiry date.
            g->linkExpires.reset();
        } else {
            return refusal(400, QStringLiteral("Send \"new\" with days, or \"off\""));
        }
        QJsonObject reply{{"hasLink", g->hasLink}};
        if (g->linkExpires)
            reply.insert("linkExpires", *g->linkExpires);
        // The address is made from the guide's id, so switching the link off and on again gives
        // the same one.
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
            // The same rule as for terms: the one who added the guide, an owner or an admin.
            if (!mayDelete(t, t.guides[i].addedBy, r.caller))
                return refusal(403, QStringLiteral("You can't delete this guide"));
            // The link state is kept in the guide and goes with it.
            t.guides.removeAt(i);
            return noContent();
        }
        return refusal(404, QStringLiteral("No such guide"));
    });
}

// Connections hold a tool's settings and secret, and rules say which trigger leads to which
// action. Owners and admins change both; plain members may read them and report runs. No rule is
// carried out here: `runs` grows through the report route.
void FakeAccountServer::addAutomationRoutes() {
    const QStringList kinds{"slack", "linear", "jira", "hubspot"};
    // True when `v` is an object whose values are all strings. An empty object passes; {"n": 1}
    // doesn't.
    const auto texts = [](const QJsonValue &v) {
        if (!v.isObject())
            return false;
        for (const QJsonValue &text : v.toObject())
            if (!text.isString())
                return false;
        return true;
    };
    // The secret is stored with the connection but not listed. "ready" is one flag for the whole
    // server, not for a team or a tool.
    const auto connectionsJson = [this](const Team &t) {
        QJsonArray listed;
        for (const Team::Connection &c : t.connections)
            listed.append(QJsonObject{{"kind", c.kind},
                                      {"config", c.config},
                                      {"addedBy", QJsonObject{{"email", c.addedBy},
                                                              {"name", accounts.value(c.addedBy).value("name").toString()}}}});
        return QJsonObject{{"connections", listed}, {"ready", connectionsReady}};
    };
    // Rules are stored as the JSON objects that are sent, so they are copied over as they are.
    const auto rulesJson = [](const Team &t) {
        QJsonArray rules;
        for (const QJsonObject &rule : t.rules)
            rules.append(rule);
        return QJsonObject{{"rules", rules}, {"runs", t.runs}};
    };
    // Gives an index rather than a pointer because the delete route needs one for removeAt(). -1
    // means no such rule, and callers must test for it before indexing.
    const auto findRule = [](Team &t, const QString &id) {
        for (qsizetype i = 0; i < t.rules.size(); ++i)
            if (t.rules[i].value("id").toString() == id)
                return i;
        return qsizetype(-1);
    };

    add("GET", "workspaces/*/connections", {}, [this, connectionsJson](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
            return *refused;
        return ok(connectionsJson(*team(ids[0])));
    });
    // The server reads the tool's own name for what the secret reaches.
    add("POST", "workspaces/*/connections", {{"kind", Str}, {"secret", Str}, {"config", Obj}},
        [this, kinds, texts, connectionsJson](const AccountRequest &r, const QStringList &ids) {
            if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, true))
                return *refused;
            const QJsonObject body = r.json();
            const QString kind = body.value("kind").toString();
            if (!kinds.contains(kind) || !texts(body.value("config")))
                return refusal(400, QStringLiteral("No such tool, or settings that aren't texts"));
            // Blanks alone are refused, but the secret is stored as it was sent, untrimmed.
            if (body.value("secret").toString().trimmed().isEmpty())
                return refusal(400, QStringLiteral("Paste the secret"));
            // Comes after the checks of the body, so a malformed request gets 400 even while
            // connections are unavailable.
            if (!connectionsReady)
                return refusal(503, QStringLiteral("Connections aren't available on the server yet."));
            Team &t = *team(ids[0]);
            QJsonObject config = body.value("config").toObject();
            // These fixed values stand for what the tool would report, and replace a member of the
            // same name in the request. Slack and Jira settings stay as sent.
            if (kind == u"linear")
                config.insert("workspace", "Acme");
            else if (kind == u"hubspot")
                config.insert("portal", "4711");
            // Keeps one connection per kind: connecting again replaces the settings and the
            // secret, and makes the caller its addedBy.
            for (qsizetype i = 0; i < t.connections.size(); ++i)
                if (t.connections[i].kind == kind)
                    t.connections.removeAt(i--);
            t.connections.append({kind, config, body.value("secret").toString(), r.caller});
            // Default choices are filled in only where none exist, so options set beforehand are
            // kept. Deleting a connection leaves them in place as well, and a reconnect finds them
            // again.
            if (!t.toolOptions.contains(kind) && kind == u"linear")
                t.toolOptions.insert(kind, QJsonArray{QJsonObject{{"id", "team-eng"}, {"name", "Engineering"}}});
            if (!t.toolOptions.contains(kind) && kind == u"jira")
                t.toolOptions.insert(kind, QJsonArray{QJsonObject{{"id", "OPS"}, {"name", "Operations"}}});
            return ok(connectionsJson(t));
        });
    add("POST", "workspaces/*/connections/*/delete", {}, [this](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, true))
            return *refused;
        Team &t = *team(ids[0]);
        for (qsizetype i = 0; i < t.connections.size(); ++i)
            if (t.connections[i].kind == ids[1]) {
                t.connections.removeAt(i);
                // Answers the removed kind instead of an empty 204.
                return ok(QJsonObject{{"removed", ids[1]}});
            }
        return refusal(404, QStringLiteral("Not connected"));
    });
    add("GET", "workspaces/*/connections/*/options", {}, [this](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
            return *refused;
        const Team &t = *team(ids[0]);
        // The connection is required first: options that outlived a deleted connection are not
        // served. A connected tool without an entry in toolOptions gets value()'s default.
        for (const Team::Connection &c : t.connections)
            if (c.kind == ids[1])
                return ok(QJsonObject{{"options", t.toolOptions.value(ids[1])}});
        return refusal(404, QStringLiteral("Not connected"));
    });

    add("GET", "workspaces/*/rules", {}, [this, rulesJson](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
            return *refused;
        return ok(rulesJson(*team(ids[0])));
    });
    add("POST", "workspaces/*/rules", {{"trigger", Str}, {"action", Str}, {"options", Obj}, {"via", Str}},
        [this, texts, rulesJson](const AccountRequest &r, const QStringList &ids) {
            if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, true))
                return *refused;
            const QJsonObject body = r.json();
            const QString trigger = body.value("trigger").toString(), action = body.value("action").toString(),
                          via = body.value("via").toString();
            // Each text has to be one of the listed words, in the same letter case, and options
            // may hold strings only. One answer covers all these failures.
            if (!QStringList{"recap_shared", "item_assigned"}.contains(trigger) ||
                !QStringList{"slack_post", "linear_issue", "jira_issue", "hubspot_note"}.contains(action) ||
                !QStringList{"workspace", "member"}.contains(via) || !texts(body.value("options")))
                return refusal(400, QStringLiteral("That rule can't be read"));
            // So "item_assigned" with "hubspot_note" is refused, though each is valid by itself.
            if (action == u"hubspot_note" && trigger != u"recap_shared")
                return refusal(400, QStringLiteral("HubSpot notes follow shared recaps only"));
            Team &t = *team(ids[0]);
            // A new rule starts enabled. Whether its tool is connected is not looked up.
            t.rules.append(QJsonObject{{"id", newId("rule-")},
                                       {"trigger", trigger},
                                       {"action", action},
                                       {"options", body.value("options")},
                                       {"enabled", true},
                                       {"via", via}});
            return ok(rulesJson(t));
        });
    add("POST", "workspaces/*/rules/*", {{"enabled", Bool}}, [this, rulesJson, findRule](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, true))
            return *refused;
        Team &t = *team(ids[0]);
        const qsizetype i = findRule(t, ids[1]);
        if (i < 0)
            return refusal(404, QStringLiteral("No such rule"));
        // Other members are refused rather than ignored, so trigger, action and options can't be
        // changed through this route.
        if (r.json().size() != 1)
            return refusal(400, QStringLiteral("Send \"enabled\" alone"));
        // Overwrites the one member in place; the rule keeps its id and its position in the list.
        t.rules[i].insert("enabled", r.json().value("enabled"));
        return ok(rulesJson(t));
    });
    add("POST", "workspaces/*/rules/*/delete", {}, [this, findRule](const AccountRequest &r, const QStringList &ids) {
        if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, true))
            return *refused;
        Team &t = *team(ids[0]);
        const qsizetype i = findRule(t, ids[1]);
        if (i < 0)
            return refusal(404, QStringLiteral("No such rule"));
        // Runs already reported stay in `runs` under the deleted rule's id.
        t.rules.removeAt(i);
        return noContent();
    });
    // A member's computer reports the run of a member rule.
    add("POST", "workspaces/*/rules/*/report", {{"subject", Str}, {"ok", Bool}, {"detail", Str}},
        [this, findRule](const AccountRequest &r, const QStringList &ids) {
            // Plain members may report, unlike the other POST routes for rules.
            if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, false))
                return *refused;
            Team &t = *team(ids[0]);
            const qsizetype i = findRule(t, ids[1]);
            // The index is tested first, so -1 doesn't reach the list. A rule run via "workspace"
            // gets the same 404 as an unknown one.
            if (i < 0 || t.rules[i].value("via").toString() != u"member")
                return refusal(404, QStringLiteral("No such member rule"));
            const QJsonObject body = r.json();
            // Counts UTF-16 units: 300 pass, 301 don't, and an emoji beyond the basic plane counts
            // as two.
            if (body.value("detail").toString().size() > 300)
                return refusal(400, QStringLiteral("The detail is longer than 300 characters"));
            // Put in front, so the rules answer lists the newest run first. The time is the
            // server's own, not the reporter's.
            t.runs.prepend(QJsonObject{{"id", newId("run-")},
                                       {"rule", ids[1]},
                                       {"subject", body.value("subject")},
                                       {"ok", body.value("ok")},
                                       {"detail", body.value("detail")},
                                       {"created", stamp()}});
            return ok(QJsonObject{{"recorded", true}});
        });
}

} // namespace doduvadiv::test
