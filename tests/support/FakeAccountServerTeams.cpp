// The team workspace routes of FakeAccountServer: overview, workspaces,
// invites, joining by domain, requests, roles and removal.
#include "support/FakeAccountServer.h"
#include "support/FakeAccountServerParts.h"

namespace doduvadiv::test {

using namespace accountwire;

namespace {
// Compares exactly, so "Owner" is no role.
bool isRole(const QString &role) { return role == u"owner" || role == u"admin" || role == u"member"; }
// Lowers only the address's side; callers lower the team's domain themselves before comparing.
QString domainOf(const QString &email) { return email.section(u'@', 1).toLower(); }
} // namespace

// Returns a pointer into `teams`, or null for an unknown id. Adding or removing a team can move
// the elements, so don't keep the pointer across such a change.
FakeAccountServer::Team *FakeAccountServer::team(const QString &id) {
    for (Team &t : teams)
        if (t.id == id)
            return &t;
    return nullptr;
}

// Adds a team with `owner` as its first member. Without a domain, nobody can join it by address or
// use single sign-on.
FakeAccountServer::Team &FakeAccountServer::addTeam(const QString &name, const QString &owner,
                                                    std::optional<QString> domain) {
    // An existing account is left as it is, including its name.
    if (!accounts.contains(owner))
        accounts.insert(owner, QJsonObject{{"email", owner}});
    Team t;
    t.id = newId("team-");
    t.name = name;
    t.domain = std::move(domain);
    t.members.append({owner, QStringLiteral("owner")});
    teams.append(t);
    // The list holds a copy of `t`, so the reference must lead to that copy for later changes to
    // count. It holds until `teams` changes.
    return teams.last();
}

// Describes the team as `caller` sees it: "role" is the caller's own and "you" marks their entry.
// For someone who isn't a member, "role" is an empty string.
QJsonObject FakeAccountServer::workspaceJson(const Team &t, const QString &caller) const {
    QJsonArray members;
    QString role;
    for (const auto &[email, memberRole] : t.members) {
        // A member without an account or a name gets an empty "name".
        members.append(QJsonObject{{"email", email},
                                   {"name", accounts.value(email).value("name").toString()},
                                   {"role", memberRole},
                                   {"you", email == caller}});
        if (email == caller)
            role = memberRole;
    }
    QJsonArray invites;
    for (const auto &[email, inviteRole] : t.invites)
        invites.append(QJsonObject{{"email", email}, {"role", inviteRole}});
    QJsonArray requests;
    for (const QString &email : t.requests)
        requests.append(QJsonObject{{"email", email}, {"name", accounts.value(email).value("name").toString()}});
    QJsonObject o{{"id", t.id},       {"name", t.name},       {"role", role},        {"domainJoin", t.domainJoin},
                  {"members", members}, {"invites", invites}, {"requests", requests}};
    // The member is left out when there is no domain, unlike the SSO setup, which sends an empty
    // string.
    if (t.domain)
        o.insert("domain", *t.domain);
    return o;
}

// An empty string means "not a member"; refuseAccess() relies on that.
QString FakeAccountServer::roleIn(const Team &t, const QString &email) {
    for (const auto &[member, role] : t.members)
        if (member == email)
            return role;
    return {};
}

// The gate in front of the team routes: 404 for an unknown team, then 403 for an outsider, then
// 403 for a plain member where `manage` is set. Once it returns nullopt, team(id) is not null, and
// handlers dereference it on that ground.
std::optional<ScriptedResponse> FakeAccountServer::refuseAccess(const QString &id, const QString &caller, bool manage) {
    const Team *t = team(id);
    if (!t)
        return refusal(404, QStringLiteral("No such team"));
    const QString role = roleIn(*t, caller);
    if (role.isEmpty())
        return refusal(403, QStringLiteral("Not a member of this team"));
    if (manage && role == u"member")
        return refusal(403, QStringLiteral("Only owners and admins can do that"));
    return std::nullopt;
}

// Most changes go through `managed`, which checks rights and answers the updated team. Routes open
// to plain members or outsiders, such as joining or accepting an invite, do their own checks.
void FakeAccountServer::addTeamRoutes() {
    struct Access {
        Team *team = nullptr;
        QString role;
        std::optional<ScriptedResponse> refused;
    };
    const auto access = [this](const QString &id, const QString &caller, bool manage) {
        // The team is filled in even when access is refused, so look at `refused` before using it.
        Access a{team(id), {}, refuseAccess(id, caller, manage)};
        if (a.team)
            a.role = roleIn(*a.team, caller);
        return a;
    };
    // Runs `change` on a workspace the caller manages and answers the workspace after it.
    const auto managed = [this, access](std::function<std::optional<ScriptedResponse>(Team &, const AccountRequest &)> change) {
        // The change gets the whole request because some changes need the caller as well as the
        // body.
        return [this, access, change](const AccountRequest &r, const QStringList &ids) {
            Access a = access(ids[0], r.caller, true);
            if (a.refused)
                return *a.refused;
            if (std::optional<ScriptedResponse> refused = change(*a.team, r))
                return *refused;
            // Built after the change, so the caller sees its result, including a new role of their
            // own.
            return ok(workspaceJson(*a.team, r.caller));
        };
    };
    const auto memberIndex = [](const Team &t, const QString &email) {
        for (qsizetype i = 0; i < t.members.size(); ++i)
            if (t.members[i].first == email)
                return i;
        // The cast gives both returns the same type, which the lambda's deduced return type
        // requires.
        return qsizetype(-1);
    };

    add("GET", "workspaces", {}, [this](const AccountRequest &r, const QStringList &) {
        QJsonArray workspaces, invites, joinable;
        // One pass sorts the teams for the caller. A team can appear under more than one heading,
        // for example as both invite and joinable, but a team they belong to is not offered for
        // joining.
        for (const Team &t : teams) {
            bool member = false;
            for (const auto &[email, role] : t.members)
                if (email == r.caller) {
                    member = true;
                    // "members" is a count here, while a single workspace answers the full list.
                    workspaces.append(QJsonObject{{"id", t.id}, {"name", t.name}, {"role", role}, {"members", t.members.size()}});
                }
            for (const auto &[email, role] : t.invites)
                if (email == r.caller)
                    invites.append(QJsonObject{{"workspace", QJsonObject{{"id", t.id}, {"name", t.name}}},
                                               {"role", role},
                                               {"invitedBy", QJsonObject{{"email", t.invitedBy.value(email)},
                                                                         {"name", accounts.value(t.invitedBy.value(email)).value("name").toString()}}}});
            // A caller at "Example.com" matches the domain "example.com", as both sides are
            // lowered. "requested" shows that their request is already waiting.
            if (!member && t.domain && t.domainJoin != u"off" && domainOf(r.caller) == t.domain->toLower())
                joinable.append(QJsonObject{{"id", t.id}, {"name", t.name}, {"mode", t.domainJoin}, {"requested", t.requests.contains(r.caller)}});
        }
        return ok(QJsonObject{{"workspaces", workspaces}, {"invites", invites}, {"joinable", joinable}});
    });
    add("POST", "workspaces", {{"name", Str}}, [this](const AccountRequest &r, const QStringList &) {
        const QString name = r.json().value("name").toString().trimmed();
        if (name.isEmpty())
            return refusal(400, QStringLiteral("Give the team a name"));
        // The new team takes its domain from its creator's address.
        return ok(workspaceJson(addTeam(name, r.caller, domainOf(r.caller)), r.caller));
    });
    add("GET", "workspaces/*", {}, [this, access](const AccountRequest &r, const QStringList &ids) {
        const Access a = access(ids[0], r.caller, false);
        return a.refused ? *a.refused : ok(workspaceJson(*a.team, r.caller));
    });
    // Renaming and domain joining share the path; the one member sent says which.
    add("POST", "workspaces/*", {}, managed([](Team &t, const AccountRequest &r) -> std::optional<ScriptedResponse> {
        const QJsonObject body = r.json();
        const QString mode = body.value("domainJoin").toString();
        // The size check refuses a body that carries both members, so one request can't rename and
        // change joining at once. A name of blanks fails too.
        if (body.size() == 1 && body.value("name").isString() && !body.value("name").toString().trimmed().isEmpty())
            t.name = body.value("name").toString().trimmed();
        else if (body.size() == 1 && (mode == u"off" || mode == u"request" || mode == u"auto"))
            t.domainJoin = mode;
        else
            return refusal(400, QStringLiteral("Send a name or a joining mode"));
        return std::nullopt;
    }));
    add("POST", "workspaces/*/invites", {{"emails", Str}, {"role", Str}},
        managed([memberIndex](Team &t, const AccountRequest &r) -> std::optional<ScriptedResponse> {
        const QJsonObject body = r.json();
            const QString role = body.value("role").toString();
            if (!isRole(role))
                return refusal(400, QStringLiteral("No such role"));
            QStringList emails;
            for (const QString &piece : body.value("emails").toString().split(u','))
                if (!piece.trimmed().isEmpty())
                    emails.append(piece.trimmed().toLower());
            if (emails.isEmpty())
                return refusal(400, QStringLiteral("Give at least one e-mail address"));
            for (const QString &email : emails) {
                // Members are skipped without an error, so the other addresses still get their
                // invites.
                if (memberIndex(t, email) >= 0)
                    continue;
                // An earlier invite goes before the new one is added, which keeps one per address;
                // the latest role and inviter win, even when an address is repeated in one
                // request. After a removal the next element slides into place i, so i steps back
                // to avoid skipping it.
                for (qsizetype i = 0; i < t.invites.size(); ++i)
                    if (t.invites[i].first == email)
                        t.invites.removeAt(i--);
                t.invites.append({email, role});
                t.invitedBy.insert(email, r.caller);
            }
            return std::nullopt;
        }));
    add("POST", "workspaces/*/invites/revoke", {{"email", Str}},
        managed([](Team &t, const AccountRequest &r) -> std::optional<ScriptedResponse> {
        const QJsonObject body = r.json();
            // Finding no invite is still a success. The invitedBy entry stays and is overwritten
            // by the next invite to that address.
            for (qsizetype i = 0; i < t.invites.size(); ++i)
                if (t.invites[i].first == body.value("email").toString())
                    t.invites.removeAt(i--);
            return std::nullopt;
        }));
    add("POST", "invites/accept", {{"workspace", Str}}, [this](const AccountRequest &r, const QStringList &) {
        Team *t = team(r.json().value("workspace").toString());
        // For an unknown team the loop doesn't run, so it ends in the same 404 as a missing
        // invite.
        for (qsizetype i = 0; t && i < t->invites.size(); ++i)
            if (t->invites[i].first == r.caller) {
                // takeAt() removes the invite and yields its role in one step. The return right
                // after it means the shifted list isn't walked further.
                t->members.append({r.caller, t->invites.takeAt(i).second});
                return ok(workspaceJson(*t, r.caller));
            }
        return refusal(404, QStringLiteral("No invite to this team"));
    });
    // Declining answers 204 even when the team or the invite doesn't exist.
    add("POST", "invites/decline", {{"workspace", Str}}, [this](const AccountRequest &r, const QStringList &) {
        Team *t = team(r.json().value("workspace").toString());
        for (qsizetype i = 0; t && i < t->invites.size(); ++i)
            if (t->invites[i].first == r.caller)
                t->invites.removeAt(i--);
        return noContent();
    });
    add("POST", "workspaces/*/join", {}, [this, memberIndex](const AccountRequest &r, const QStringList &ids) {
        Team *t = team(ids[0]);
        // An unknown team, one without a domain, joining switched off and a foreign address all
        // get the same answer.
        if (!t || !t->domain || t->domainJoin == u"off" || domainOf(r.caller) != t->domain->toLower())
            return refusal(403, QStringLiteral("You can't join this team"));
        // This comes before the next check, so that someone just added gets the workspace like an
        // existing member instead of filing a request.
        if (memberIndex(*t, r.caller) < 0 && t->domainJoin == u"auto")
            t->members.append({r.caller, QStringLiteral("member")});
        if (memberIndex(*t, r.caller) >= 0)
            return ok(workspaceJson(*t, r.caller));
        // Left here are outsiders of a team in "request" mode. Asking twice keeps a single
        // request.
        if (!t->requests.contains(r.caller))
            t->requests.append(r.caller);
        return ok(QJsonObject{{"requested", true}});
    });
    // Registers two routes that differ in one flag, which each handler captures by value.
    for (const bool approve : {true, false})
        add("POST", approve ? "workspaces/*/requests/approve" : "workspaces/*/requests/deny", {{"email", Str}},
            managed([approve](Team &t, const AccountRequest &r) -> std::optional<ScriptedResponse> {
        const QJsonObject body = r.json();
                const QString email = body.value("email").toString();
                // removeOne() both checks for the request and takes it off the list, so denying
                // needs nothing more.
                if (!t.requests.removeOne(email))
                    return refusal(404, QStringLiteral("No such request"));
                if (approve)
                    t.members.append({email, QStringLiteral("member")});
                return std::nullopt;
            }));
    add("POST", "workspaces/*/members/role", {{"email", Str}, {"role", Str}},
        managed([memberIndex](Team &t, const AccountRequest &r) -> std::optional<ScriptedResponse> {
        const QJsonObject body = r.json();
            // The member is looked up before the role is checked: an unknown member with a bad
            // role gets 404, not 400.
            const qsizetype i = memberIndex(t, body.value("email").toString());
            if (i < 0)
                return refusal(404, QStringLiteral("No such member"));
            if (!isRole(body.value("role").toString()))
                return refusal(400, QStringLiteral("No such role"));
            t.members[i].second = body.value("role").toString();
            return std::nullopt;
        }));
    // Removing names the member; an empty body is the caller leaving.
    add("POST", "workspaces/*/members/remove", {}, [this, access, managed, memberIndex](const AccountRequest &r, const QStringList &ids) {
        const QJsonObject body = r.json();
        if (body.isEmpty()) {
            // Leaving is open to plain members, so this branch can't go through `managed`, which
            // would refuse them.
            Access a = access(ids[0], r.caller, false);
            if (a.refused)
                return *a.refused;
            // The index can't be -1, because access() has just confirmed the membership. The
            // answer has no body, as the caller is no longer in the team.
            a.team->members.removeAt(memberIndex(*a.team, r.caller));
            return noContent();
        }
        if (!body.value("email").isString())
            return refusal(400, QStringLiteral("Missing or wrong \"email\""));
        // Builds the managed handler and calls it at once with this request. Owners and admins who
        // name themselves here get the workspace back with an empty "role".
        return managed([memberIndex](Team &t, const AccountRequest &request) -> std::optional<ScriptedResponse> {
            const QJsonObject b = request.json();
            const qsizetype i = memberIndex(t, b.value("email").toString());
            if (i < 0)
                return refusal(404, QStringLiteral("No such member"));
            t.members.removeAt(i);
            return std::nullopt;
        })(r, ids);
    });
    add("POST", "workspaces/*/delete", {}, [this, access](const AccountRequest &r, const QStringList &ids) {
        const Access a = access(ids[0], r.caller, true);
        if (a.refused)
            return *a.refused;
        // access() has already turned away plain members, so this stops admins.
        if (a.role != u"owner")
            return refusal(403, QStringLiteral("Only the owner can delete the team"));
        // Members, invites, glossary, guides and rules are kept inside the team and go with it.
        // `a.team` must not be used from here on.
        for (qsizetype i = 0; i < teams.size(); ++i)
            if (teams[i].id == ids[0])
                teams.removeAt(i--);
        return noContent();
    });
}

} // namespace doduvadiv::test
