/*
 * Checks team records and calls at three levels: decoding of literal JSON, the exact request
 * behind a call, and a whole team history played on the loopback account server. The support
 * function attempt turns a result or an exception into one text, "ok ..." or "error ...", so a
 * table column can expect either. Record tests decode, encode and decode again before they
 * describe the value, while call tests start a fresh server and inspect what it received. The
 * history test is one ordered chain in which later steps rely on the members, roles and joining
 * mode left by earlier ones.
 */
#include "support/TestMain.h"
#include "support/AccountAttempt.h"
#include "base/Async.h"
#include "base/SimdJSON.h"
#include "support/FakeAccountServer.h"
#include "team/AccountClient.h"
#include "team/Teams.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_teams {

// A workspace in one line: name, domain joining, then members (email:role,
// "*" for the user), invites and requests ("-" when none was sent).
QString line(const Teams::Workspace &w) {
    // Members, invites and requests keep the order of their vectors, so the expected texts check
    // order as well as content.
    QStringList members, invites, requests;
    for (const Teams::Member &m : w.members)
        members << m.email + u':' + Teams::rawValue(m.role) + (m.you ? QStringLiteral("*") : QString());
    // value_or turns an absent list into an empty one for the loop only. The return below asks the
    // optional again, so absent prints [-] and empty prints [].
    for (const Teams::PendingInvite &i : w.invites.value_or(std::vector<Teams::PendingInvite>{}))
        invites << i.email + u':' + Teams::rawValue(i.role);
    for (const Teams::Request &r : w.requests.value_or(std::vector<Teams::Request>{}))
        requests << r.displayName();
    return w.name + u' ' + Teams::rawValue(w.domainJoin) + QStringLiteral(" [") + members.join(u',') + QStringLiteral("] [") +
           (w.invites ? invites.join(u',') : QStringLiteral("-")) + QStringLiteral("] [") +
           (w.requests ? requests.join(u',') : QStringLiteral("-")) + u']';
}

// The member carries an unknown key, "extra", and an empty name, and neither may stop decoding.
// The same bytes serve as canned reply in requests and joinReplies, where "w1" is the id those
// tests expect back. Adjacent literals are joined, so the commas between the pieces have to stay
// inside them.
const QByteArray fullWorkspace =
    R"({"id":"w1","name":"Core","role":"admin","domain":"corp.test","domainJoin":"request",)"
    R"("members":[{"email":"a@corp.test","name":"","role":"owner","you":false,"extra":[1]}],)"
    R"("invites":[{"email":"b@corp.test","role":"member"}],"requests":[{"email":"c@corp.test","name":"Cee"}]})";

class TestTeams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workspaceRecords_data() {
        // An outcome is "ok " with the text of line(), or "error " with a message naming the
        // record and the field that failed.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("full") << fullWorkspace << "ok Core request [a@corp.test:owner] [b@corp.test:member] [Cee]";
        // "domain" is missing here too and the record still decodes, unlike "domainJoin", which
        // has a failing row below.
        QTest::newRow("no invites or requests: none")
            << QByteArray(R"({"id":"w","name":"N","role":"member","domainJoin":"off","members":[]})") << "ok N off [] [-] [-]";
        // A null list reads as not sent, shown as [-], while [] reads as sent and empty.
        QTest::newRow("null invites, empty requests")
            << QByteArray(R"({"id":"w","name":"N","role":"member","domainJoin":"off","members":[],"invites":null,"requests":[]})")
            << "ok N off [] [-] []";
        QTest::newRow("no domainJoin") << QByteArray(R"({"id":"w","name":"N","role":"member","members":[]})")
                                       << "error Workspace: domainJoin is missing";
        // Modes match by exact case: "Auto" is refused although "auto" is a mode.
        QTest::newRow("unknown joining mode")
            << QByteArray(R"({"id":"w","name":"N","role":"member","domainJoin":"Auto","members":[]})")
            << "error Workspace: domainJoin is not a joining mode";
        // The message names the inner record, Member, not the workspace around it.
        QTest::newRow("member role Owner")
            << QByteArray(R"({"id":"w","name":"N","role":"member","domainJoin":"off","members":[{"email":"a","name":"","role":"Owner","you":true}]})")
            << "error Member: role is not a role";
        QTest::newRow("member without you")
            << QByteArray(R"({"id":"w","name":"N","role":"member","domainJoin":"off","members":[{"email":"a","name":"","role":"owner"}]})")
            << "error Member: you is missing";
        QTest::newRow("invite with role viewer")
            << QByteArray(R"({"id":"w","name":"N","role":"owner","domainJoin":"off","members":[],"invites":[{"email":"a","role":"viewer"}]})")
            << "error PendingInvite: role is not a role";
    }
    void workspaceRecords() {
        QFETCH(QByteArray, json);
        // A failed round trip yields "ok round trip differs", which no row expects, so it fails
        // the comparison below. Records are compared rather than JSON text, so the unknown key in
        // the full row does not matter.
        const QString outcome = attempt([&] {
            const Teams::Workspace w = Teams::Workspace::fromJson(AccountClient::replyRoot(json));
            // Encoding gives the same record back, from either reader.
            if (Teams::Workspace::fromJson(w.toJson()) != w)
                return QStringLiteral("round trip differs");
            return line(w);
        });
        QTEST(outcome, "outcome");
    }

    void overviewRecords_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("outcome");
        // The three numbers count workspaces, invites and joinable teams, in that order.
        QTest::newRow("empty") << QByteArray(R"({"workspaces":[],"invites":[],"joinable":[]})") << "ok 0 0 0";
        QTest::newRow("no joinable") << QByteArray(R"({"workspaces":[],"invites":[]})") << "error Overview: joinable is missing";
        // In a summary "members" is a count, not the list a workspace holds. A fraction is an
        // error and is not cut to 3.
        QTest::newRow("count 3.5")
            << QByteArray(R"({"workspaces":[{"id":"w","name":"N","role":"owner","members":3.5}],"invites":[],"joinable":[]})")
            << "error Summary: members is not an integer";
        QTest::newRow("all three")
            << QByteArray(R"({"workspaces":[{"id":"w","name":"N","role":"owner","members":3}],)"
                          R"("invites":[{"workspace":{"id":"w2","name":"M"},"role":"admin","invitedBy":{"email":"x@y","name":""}}],)"
                          R"("joinable":[{"id":"w3","name":"J","mode":"auto","requested":false}]})")
            << "ok 1 1 1";
        // The workspace reference and role are present, so the error can only come from the absent
        // inviter.
        QTest::newRow("invite without invitedBy")
            << QByteArray(R"({"workspaces":[],"invites":[{"workspace":{"id":"w2","name":"M"},"role":"admin"}],"joinable":[]})")
            << "error Invite: invitedBy is missing";
        QTest::newRow("joinable mode Off")
            << QByteArray(R"({"workspaces":[],"invites":[],"joinable":[{"id":"w3","name":"J","mode":"Off","requested":false}]})")
            << "error Joinable: mode is not a joining mode";
    }
    void overviewRecords() {
        QFETCH(QByteArray, json);
        const QString outcome = attempt([&] {
            const Teams::Overview o = Teams::Overview::fromJson(AccountClient::replyRoot(json));
            if (Teams::Overview::fromJson(o.toJson()) != o)
                return QStringLiteral("round trip differs");
            // Only sizes are shown; the contents are covered by the round trip above.
            return QStringLiteral("%1 %2 %3").arg(o.workspaces.size()).arg(o.invites.size()).arg(o.joinable.size());
        });
        QTEST(outcome, "outcome");
    }

    void roles() {
        // Unknown text gives no value instead of a default: roles match by case, and an empty
        // joining mode is not read as off.
        QCOMPARE(Teams::roleFrom(u"Owner"), std::nullopt);
        QCOMPARE(Teams::domainJoinFrom(u""), std::nullopt);
        // Text and role convert both ways for the whole allRoles list, so a role whose two
        // conversions disagree fails here.
        for (Teams::Role role : Teams::allRoles)
            QCOMPARE(Teams::roleFrom(Teams::rawValue(role)), role);
        QVERIFY(Teams::canManage(Teams::Role::Owner) && Teams::canManage(Teams::Role::Admin));
        QVERIFY(!Teams::canManage(Teams::Role::Member));
        // An empty name makes the email the displayed name.
        QCOMPARE(Teams::Request({"r@x", ""}).displayName(), "r@x");
        // Order of members is part of a workspace.
        Teams::Workspace a = Teams::Workspace::fromJson(AccountClient::replyObject(fullWorkspace));
        // fullWorkspace has one member, so a second is added before the copy. After the swap a and
        // b hold the same two people and differ in order alone.
        a.members.push_back({"z@corp.test", "Zed", Teams::Role::Member, true});
        Teams::Workspace b = a;
        std::swap(b.members[0], b.members[1]);
        QVERIFY(a != b);
    }

    // What each call sends: method, path (the id as one segment) and body.
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        // The escaped form of the id "a/b?c" used in requests(); change both together.
        const QByteArray w = "/workspaces/a%2Fb%3Fc";
        QTest::newRow("overview") << "overview" << QByteArray("GET") << QByteArray("/workspaces") << QByteArray();
        QTest::newRow("create") << "create" << QByteArray("POST") << QByteArray("/workspaces") << QByteArray(R"({"name":"New"})");
        QTest::newRow("workspace") << "workspace" << QByteArray("GET") << w << QByteArray();
        // Rename and the joining mode share one path, and the key in the body says which of them
        // changes.
        QTest::newRow("rename") << "rename" << QByteArray("POST") << w << QByteArray(R"({"name":"Renamed"})");
        QTest::newRow("domain join") << "setDomainJoin" << QByteArray("POST") << w << QByteArray(R"({"domainJoin":"request"})");
        // The client sends the typed text whole, with its spaces and trailing comma; splitting it
        // is left to the server, as teamLife shows.
        QTest::newRow("invite, typed as is") << "invite" << QByteArray("POST") << w + "/invites"
                                             << QByteArray(R"({"emails":" b@x.test , c@x.test,","role":"admin"})");
        QTest::newRow("revoke") << "revokeInvite" << QByteArray("POST") << w + "/invites/revoke" << QByteArray(R"({"email":"b@x.test"})");
        // Accept and decline carry the id in the body, so it is not escaped there.
        QTest::newRow("accept") << "accept" << QByteArray("POST") << QByteArray("/invites/accept") << QByteArray(R"({"workspace":"a/b?c"})");
        QTest::newRow("decline") << "decline" << QByteArray("POST") << QByteArray("/invites/decline") << QByteArray(R"({"workspace":"a/b?c"})");
        QTest::newRow("join") << "join" << QByteArray("POST") << w + "/join" << QByteArray("{}");
        QTest::newRow("approve") << "approve" << QByteArray("POST") << w + "/requests/approve" << QByteArray(R"({"email":"r@x.test"})");
        QTest::newRow("deny") << "deny" << QByteArray("POST") << w + "/requests/deny" << QByteArray(R"({"email":"r@x.test"})");
        QTest::newRow("role") << "setRole" << QByteArray("POST") << w + "/members/role" << QByteArray(R"({"email":"m@x.test","role":"owner"})");
        QTest::newRow("remove") << "remove" << QByteArray("POST") << w + "/members/remove" << QByteArray(R"({"email":"m@x.test"})");
        // Leaving uses the path for removing a member, but without an email, which stands for the
        // caller.
        QTest::newRow("leave") << "leave" << QByteArray("POST") << w + "/members/remove" << QByteArray("{}");
        QTest::newRow("delete") << "delete" << QByteArray("POST") << w + "/delete" << QByteArray("{}");
    }
    void requests() {
        QFETCH(QString, op);
        // The route below captures op by reference. op is declared before the server and so
        // outlives it.
        FakeAccountServer server;
        // Every call gets a workspace, or nothing for those that read none.
        server.addRoute([&](const AccountRequest &r) {
            // These three read no reply, so an empty 204 must be enough for them.
            if (op == u"decline" || op == u"leave" || op == u"delete")
                return std::optional(ScriptedResponse::text({}, 204));
            // Overview and create share the path /workspaces; the method separates them, and only
            // the GET gets an overview.
            if (r.segments == QStringList{"workspaces"} && r.method == "GET")
                return std::optional(ScriptedResponse::json(R"({"workspaces":[],"invites":[],"joinable":[]})"));
            return std::optional(ScriptedResponse::json(fullWorkspace));
        });
        // The slash and question mark would split the path or start a query if the id went out
        // unescaped.
        const QString id = "a/b?c", t = server.token();
        // Turns an op name into its call and returns the id from the reply, so "ok w1" also shows
        // that the reply was decoded.
        const QString outcome = attempt([&]() -> QString {
            using namespace Teams;
            if (op == u"overview")
                return QString::number(doduvadiv::waitFor(overview(t)).workspaces.size());
            if (op == u"create")
                return doduvadiv::waitFor(create("New", t)).id;
            if (op == u"workspace")
                return doduvadiv::waitFor(workspace(id, t)).id;
            if (op == u"rename")
                return doduvadiv::waitFor(rename(id, "Renamed", t)).id;
            if (op == u"setDomainJoin")
                return doduvadiv::waitFor(setDomainJoin(id, DomainJoin::Request, t)).id;
            if (op == u"invite")
                return doduvadiv::waitFor(invite(id, " b@x.test , c@x.test,", Role::Admin, t)).id;
            if (op == u"revokeInvite")
                return doduvadiv::waitFor(revokeInvite(id, "b@x.test", t)).id;
            if (op == u"accept")
                return doduvadiv::waitFor(accept(id, t)).id;
            // join returns an optional; the route above answers with a full workspace, so it holds
            // a value here.
            if (op == u"join")
                return doduvadiv::waitFor(join(id, t))->id;
            // One function serves both answers, and its bool picks the approve or the deny path.
            if (op == u"approve" || op == u"deny")
                return doduvadiv::waitFor(answer(id, "r@x.test", op == u"approve", t)).id;
            if (op == u"setRole")
                return doduvadiv::waitFor(setRole(id, "m@x.test", Role::Owner, t)).id;
            if (op == u"remove")
                return doduvadiv::waitFor(remove(id, "m@x.test", t)).id;
            // These calls return nothing to read, so the fixed "w1" after them fits the shared
            // expectation. An op not named in any branch would end up in the delete.
            if (op == u"decline")
                doduvadiv::waitFor(decline(id, t));
            else if (op == u"leave")
                doduvadiv::waitFor(leave(id, t));
            else
                doduvadiv::waitFor(deleteWorkspace(id, t));
            return QStringLiteral("w1");
        });
        QCOMPARE(outcome, op == u"overview" ? "ok 0" : "ok w1");
        // One call makes exactly one request, with no extra fetch before or after it.
        QCOMPARE(server.requests().size(), 1);
        QTEST(server.last().method, "method");
        QTEST(server.last().rawPath, "path");
        QTEST(server.last().body, "body");
        QCOMPARE(server.last().key, std::optional<QByteArray>(t.toUtf8()));
    }

    // Join reads a workspace, or none for anything else, never failing.
    void joinReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("outcome");
        // Only a reply that decodes as a workspace gives a value. An object such as
        // {"requested":true} lacks the required fields, which fails elsewhere but here means none.
        QTest::newRow("workspace") << fullWorkspace << "ok w1";
        QTest::newRow("null") << QByteArray("null") << "ok none";
        QTest::newRow("requested") << QByteArray(R"({"requested":true})") << "ok none";
        QTest::newRow("empty") << QByteArray() << "ok none";
        QTest::newRow("HTML") << QByteArray("<html>") << "ok none";
    }
    void joinReplies() {
        QFETCH(QByteArray, reply);
        FakeAccountServer server;
        // Even the empty and HTML replies are served through the JSON helper, so the body is what
        // decides the outcome.
        server.script("POST", "workspaces/w1/join", ScriptedResponse::json(reply));
        QTEST(attempt([&] {
                  const std::optional<Teams::Workspace> w = doduvadiv::waitFor(Teams::join("w1", server.token()));
                  return w ? w->id : QStringLiteral("none");
              }),
              "outcome");
    }

    // An empty, "." or ".." id never reaches the server.
    void badIds_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dots") << "..";
    }
    void badIds() {
        QFETCH(QString, id);
        FakeAccountServer server;
        // Status 0 means that no HTTP reply was involved: the call failed while its address was
        // being built. Here the id is the last path segment, while in the delete below another
        // segment follows it, so both positions are covered.
        QCOMPARE(attempt([&] { return doduvadiv::waitFor(Teams::workspace(id, server.token())).id; }),
                 "error API error 0: Invalid server");
        QCOMPARE(attempt([&] {
                     doduvadiv::waitFor(Teams::deleteWorkspace(id, server.token()));
                     return QString();
                 }),
                 "error API error 0: Invalid server");
        // Checked after both calls, so neither of them may have sent anything.
        QVERIFY(server.requests().isEmpty());
    }

    // A team's life on the server: made, invited to, joined by domain, roles
    // changed, people removed, left and deleted; each reply the team after it.
    void teamLife() {
        FakeAccountServer server;
        // Four people act in turn, and the token passed to a call decides who is asking.
        const QString owner = server.token();
        const QString bob = server.signIn("bob@corp.test", "B");
        const QString carol = server.signIn("carol@corp.test", "C");
        const QString dave = server.signIn("dave@corp.test", "D");
        server.accounts["bob@corp.test"].insert("name", "Bob");
        // Takes the task by value and moves it on, so a task that cannot be copied works too.
        const auto wait = [](auto task) { return doduvadiv::waitFor(std::move(task)); };

        // The creator becomes the owner and only member, and joining by domain starts switched
        // off.
        Teams::Workspace w = wait(Teams::create("Core", owner));
        QCOMPARE(line(w), "Core off [me@team.test:owner*] [] []");
        // The padded text splits into two trimmed addresses, and the trailing comma adds no third.
        w = wait(Teams::invite(w.id, " bob@corp.test , carol@corp.test,", Teams::Role::Admin, owner));
        QCOMPARE(line(w), "Core off [me@team.test:owner*] [bob@corp.test:admin,carol@corp.test:admin] []");

        Teams::Overview seen = wait(Teams::overview(bob));
        QCOMPARE(seen.invites.size(), size_t(1));
        QCOMPARE(seen.invites[0].workspace, (Teams::Invite::Ref{w.id, "Core"}));
        QCOMPARE(seen.invites[0].invitedBy.displayName(), "Me");
        // The star marks whoever asks, so it moves to Bob in his view of the team. His invite is
        // used up while Carol's stays.
        QCOMPARE(line(wait(Teams::accept(w.id, bob))),
                 "Core off [me@team.test:owner,bob@corp.test:admin*] [carol@corp.test:admin] []");
        // Declining removes the invite, so accepting it afterwards is refused.
        wait(Teams::decline(w.id, carol));
        QCOMPARE(attempt([&] { return wait(Teams::accept(w.id, carol)).id; }), "error No invite to this team");

        // Joining by domain: the workspace's domain is the address's.
        server.team(w.id)->domain = "corp.test";
        // Having an address in the team's domain does not make Carol a member.
        QCOMPARE(attempt([&] { return wait(Teams::rename(w.id, "Mine", carol)).name; }), "error Not a member of this team");
        // Bob came in as admin through his invite, and that role is enough to change the joining
        // mode.
        wait(Teams::setDomainJoin(w.id, Teams::DomainJoin::Request, bob));
        seen = wait(Teams::overview(dave));
        QCOMPARE(seen.joinable, (std::vector<Teams::Joinable>{{w.id, "Core", Teams::DomainJoin::Request, false}}));
        // In request mode a join only files a request, so no workspace comes back and the overview
        // now marks the team as requested.
        QCOMPARE(wait(Teams::join(w.id, dave)), std::nullopt);
        QVERIFY(wait(Teams::overview(dave)).joinable[0].requested);
        // true approves: Dave moves from the requests to the end of the members with the plain
        // member role.
        w = wait(Teams::answer(w.id, "dave@corp.test", true, owner));
        QCOMPARE(line(w), "Core request [me@team.test:owner*,bob@corp.test:admin,dave@corp.test:member] [] []");
        // In auto mode the join takes effect at once and returns the workspace. Carol comes in as
        // member; the admin role of her declined invite is gone.
        wait(Teams::setDomainJoin(w.id, Teams::DomainJoin::Auto, owner));
        const std::optional<Teams::Workspace> joined = wait(Teams::join(w.id, carol));
        QVERIFY(joined);
        QCOMPARE(joined->role, Teams::Role::Member);

        // Dave is still a plain member here, so this must run before the next step makes him
        // admin.
        QCOMPARE(attempt([&] { return wait(Teams::setRole(w.id, "bob@corp.test", Teams::Role::Member, dave)).id; }),
                 "error Only owners and admins can do that");
        w = wait(Teams::setRole(w.id, "dave@corp.test", Teams::Role::Admin, owner));
        QCOMPARE(wait(Teams::invite(w.id, "erin@x.test", Teams::Role::Member, owner)).invites->size(), size_t(1));
        // Erin's invite has to be withdrawn before the line below, which expects an empty invite
        // list.
        w = wait(Teams::revokeInvite(w.id, "erin@x.test", owner));
        w = wait(Teams::remove(w.id, "bob@corp.test", owner));
        w = wait(Teams::rename(w.id, "Platform", owner));
        // Bob is gone and the others stand in the order they joined: owner, Dave, Carol.
        QCOMPARE(line(w), "Platform auto [me@team.test:owner*,dave@corp.test:admin,carol@corp.test:member] [] []");
        wait(Teams::leave(w.id, carol));
        QCOMPARE(wait(Teams::overview(carol)).workspaces.size(), size_t(0));
        // The count is 2, the owner and Dave, since Carol has just left a team of three.
        QCOMPARE(wait(Teams::overview(owner)).workspaces, (std::vector<Teams::Summary>{{w.id, "Platform", Teams::Role::Owner, 2}}));
        // Dave is admin by now, so the refusal shows that managing a team does not include
        // deleting it.
        QCOMPARE(attempt([&] {
                     wait(Teams::deleteWorkspace(w.id, dave));
                     return QString();
                 }),
                 "error Only the owner can delete the team");
        wait(Teams::deleteWorkspace(w.id, owner));
        // The refused attempt left the team in place; the owner's call removes it from the server.
        QVERIFY(server.teams.isEmpty());

        // A token the server no longer takes fails every call with 401, signing no one out here.
        server.sessions.clear();
        // Must stay the last step: clearing the sessions ends those of the other three people too.
        QCOMPARE(attempt([&] { return QString::number(wait(Teams::overview(owner)).workspaces.size()); }),
                 "error Sign in again signed-out");
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTeams)
} // namespace tst_teams

#include "tst_teams.moc"
