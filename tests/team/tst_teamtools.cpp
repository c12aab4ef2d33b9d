/*
 * Exercises the TeamTools calls for glossary, guides, connections and rules against a fake account
 * server. Some tests start from TeamFixture and let the fake keep state between calls made as
 * owner and as member; others script one raw reply to pin down how it is parsed. A call runs
 * through wait() or waitFor(), and attempt() turns its outcome into text that starts with "ok" or
 * "error", so that failures can be compared like values. Checks on server.last() describe the
 * latest request, so they have to stay directly after the call they belong to.
 */
#include "support/TestMain.h"
#include "support/AccountAttempt.h"
#include "base/Async.h"
#include "base/SimdJSON.h"
#include "support/FakeAccountServer.h"
#include "team/AccountClient.h"
#include "team/Shares.h"
#include "team/TeamTools.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_teamtools {

// Blocks until the task has finished and returns its value. The task is taken by value and moved
// on because a QCoro task can't be copied. Calls that yield no value go to doduvadiv::waitFor
// directly.
template <typename T> T wait(QCoro::Task<T> task) { return doduvadiv::waitFor(std::move(task)); }

// A team of the fake with the owner `me` (the server's token) and a member.
struct TeamFixture {
    FakeAccountServer server;
    // Copied out of the fake's team; tests put it in calls and in the request paths they expect.
    QString id;
    // The token that signIn() returned, passed as the caller's identity. It is not the member's
    // address.
    QString member;
    TeamFixture() {
        // The reference into the server is used only for the next two lines; the id is copied
        // before signIn() runs.
        FakeAccountServer::Team &t = server.addTeam("Core", "me@team.test");
        t.members.append(qMakePair(QStringLiteral("bo@team.test"), QStringLiteral("member")));
        id = t.id;
        member = server.signIn("bo@team.test", "Bo's computer");
    }
};

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Tests that need a server build their own, so entries from one test or row don't
// carry over into the next.
class TestTeamTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows two terms with two callers: the member adds ARR and the owner rewrites it, then the
    // owner adds NRR. The checks on canDelete and deleteTerm rest on who added which.
    void glossary() {
        TeamFixture f;
        const QString me = f.server.token();
        const TeamTools::Term added = wait(TeamTools::saveTerm("  ARR ", " annual recurring revenue", f.id, f.member));
        // Sent as typed; the server keeps its own form.
        QCOMPARE(f.server.last().body, R"({"meaning":" annual recurring revenue","term":"  ARR "})");
        QCOMPARE(f.server.last().rawPath, "/workspaces/" + f.id.toUtf8() + "/glossary");
        QCOMPARE(added.term, "ARR");
        QCOMPARE(added.addedBy.email, "bo@team.test");
        QVERIFY(added.canDelete);

        // The same term again changes the meaning of the one entry.
        const TeamTools::Term changed = wait(TeamTools::saveTerm("arr", "Annual recurring revenue", f.id, me));
        // "arr" finds the entry stored as "ARR", so case does not make a new term. Only the
        // meaning and updatedBy change.
        QCOMPARE(changed.id, added.id);
        QCOMPARE(changed.updatedBy.displayName(), "Me");
        const TeamTools::Term other = wait(TeamTools::saveTerm("NRR", "Net revenue retention", f.id, me));

        // The indexes below need ARR before NRR, which is both the order of adding and the order
        // of the alphabet.
        std::vector<TeamTools::Term> terms = wait(TeamTools::glossary(f.id, f.member));
        QCOMPARE(terms.size(), size_t(2));
        QCOMPARE(terms[0].meaning, "Annual recurring revenue");
        QVERIFY(terms[0].canDelete);  // Bo added it
        QVERIFY(!terms[1].canDelete); // the owner's
        // deleteTerm yields no value, so the lambda returns an empty string. Had the deletion gone
        // through, the text would lack the "error" prefix and the comparison would fail.
        QCOMPARE(attempt([&] {
                     doduvadiv::waitFor(TeamTools::deleteTerm(other.id, f.id, f.member));
                     return QString();
                 }),
                 "error You can't delete this term");
        // The same deletion succeeds for the owner, who added NRR; one term of the two is left.
        doduvadiv::waitFor(TeamTools::deleteTerm(other.id, f.id, me));
        QCOMPARE(f.server.last().rawPath, "/workspaces/" + f.id.toUtf8() + "/glossary/" + other.id.toUtf8() + "/delete");
        QCOMPARE(f.server.last().body, "{}");
        QCOMPARE(wait(TeamTools::glossary(f.id, me)).size(), size_t(1));
        // The team id goes into the request as given. It is the server that knows no such team,
        // and its message reaches the caller.
        QCOMPARE(attempt([&] { return QString::number(wait(TeamTools::glossary("team-99", me)).size()); }),
                 "error No such team");
    }

    // Each row pairs a raw reply with the text attempt() should give: "ok" and the number of
    // terms, or "error" with the type and field that failed.
    void termReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("outcome");
        const QByteArray person = R"({"email":"a@t","name":"A"})";
        // The explicit QByteArray matters: Qt Test stores a plain literal as a QString, which
        // suits the outcome column but not the reply column.
        QTest::newRow("empty") << QByteArray(R"({"terms":[]})") << "ok 0";
        QTest::newRow("no terms") << QByteArray("{}") << "error Glossary: terms is missing";
        // The unknown field "more" must be ignored, so that a server can add fields without
        // breaking the list.
        QTest::newRow("one") << R"({"terms":[{"id":"t1","term":"T","meaning":"M","addedBy":)" + person + R"(,"updatedBy":)" + person +
                                    R"(,"canDelete":false,"more":{}}]})"
                             << "ok 1";
        // One incomplete person fails the whole list, and the message names the nested type,
        // Person, rather than Term.
        QTest::newRow("person without name")
            << R"({"terms":[{"id":"t1","term":"T","meaning":"M","addedBy":{"email":"a@t"},"updatedBy":)" + person +
                   R"(,"canDelete":false}]})"
            << "error Person: name is missing";
        // canDelete has no default: without it the term is refused instead of being read as not
        // deletable.
        QTest::newRow("no canDelete")
            << R"({"terms":[{"id":"t1","term":"T","meaning":"M","addedBy":)" + person + R"(,"updatedBy":)" + person + R"(}]})"
            << "error Term: canDelete is missing";
    }
    void termReplies() {
        QFETCH(QByteArray, reply);
        FakeAccountServer server;
        // The scripted path has no leading slash, unlike the rawPath values checked elsewhere.
        server.script("GET", "workspaces/w/glossary", ScriptedResponse::json(reply));
        QTEST(attempt([&] {
                  const std::vector<TeamTools::Term> terms = wait(TeamTools::glossary("w", server.token()));
                  for (const TeamTools::Term &t : terms) {
                      // Either early return gives a text that no row expects, so a term that
                      // parses but fails here still fails the row.
                      if (TeamTools::Term::fromJson(t.toJson()) != t)
                          return QStringLiteral("round trip differs");
                      TeamTools::Term other = t;
                      // Flipping this one field shows that the comparison takes canDelete into
                      // account; without that, the round trip above could lose it unnoticed.
                      other.canDelete = !t.canDelete;
                      if (other == t)
                          return QStringLiteral("canDelete ignored");
                  }
                  // The row "one" arrives here with one term and becomes "ok 1".
                  return QString::number(terms.size());
              }),
              "outcome");
    }

    // Takes one guide through its life: made by the member, changed by the owner, listed, read,
    // its link opened and closed, then deleted.
    void guides() {
        TeamFixture f;
        const QString me = f.server.token();
        // No id means a new guide. The request then leaves the key out altogether, as the list of
        // keys in the next check shows.
        const TeamTools::Guide made = wait(TeamTools::saveGuide(std::nullopt, "Welcome", "# Hello\nRead this.", f.id, f.member));
        QCOMPARE(f.server.last().json().keys(), QStringList({"body", "title"}));
        QCOMPARE(made.body, "# Hello\nRead this.");
        QVERIFY(made.updatedDate());
        QVERIFY(!made.linkOpen());

        // With an id the guide is changed in place: it keeps its id and addedBy, while updatedBy
        // moves from the member to the owner.
        const TeamTools::Guide changed = wait(TeamTools::saveGuide(made.id, "Welcome!", "New text", f.id, me));
        // The extra parentheses are needed because QCOMPARE is a macro and would split its
        // arguments at the commas inside the braces.
        QCOMPARE(f.server.last().json(), (QJsonObject{{"id", made.id}, {"title", "Welcome!"}, {"body", "New text"}}));
        QCOMPARE(changed.id, made.id);
        QCOMPARE(changed.addedBy.email, "bo@team.test");
        QCOMPARE(changed.updatedBy.email, "me@team.test");
        // An id the server doesn't know is an error; it does not make a new guide.
        QCOMPARE(attempt([&] { return wait(TeamTools::saveGuide("guide-404", "T", "B", f.id, me)).id; }),
                 "error No such guide");

        const std::vector<TeamTools::Guide> listed = wait(TeamTools::guides(f.id, f.member));
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(listed[0].body, std::nullopt); // lists carry no text
        // The preview follows the changed text, not the one the guide was made with.
        QCOMPARE(listed[0].preview, "New text");
        // The full text comes only with the single guide, so a caller that starts from the list
        // needs this second call.
        QCOMPARE(wait(TeamTools::guide(made.id, f.id, f.member)).body, "New text");

        // Taken before the request, so the expiry can be a little later than 30 days from here but
        // hardly earlier.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const TeamTools::GuideLink on = wait(TeamTools::guideLink(made.id, true, 30, f.id, f.member));
        QCOMPARE(f.server.last().body, R"({"days":30,"link":"new"})");
        QCOMPARE(on.linkURL, "https://guides.team.test/" + made.id);
        TeamTools::Guide read = wait(TeamTools::guide(made.id, f.id, me));
        QVERIFY(read.linkOpen());
        // The minute of tolerance covers the time between the two clock readings. If the server
        // sets the expiry two seconds after `before`, the difference is 2 and passes.
        QVERIFY(qAbs(before.addDays(30).secsTo(*read.linkExpiryDate())) < 60);
        // Zero days stands for a link without an end: hasLink is set and linkExpires stays empty.
        const TeamTools::GuideLink forever = wait(TeamTools::guideLink(made.id, true, 0, f.id, me));
        QVERIFY(forever.hasLink && !forever.linkExpires);
        // Switching off ignores the number of days: the 7 passed here does not appear in the body.
        const TeamTools::GuideLink off = wait(TeamTools::guideLink(made.id, false, 7, f.id, me));
        QCOMPARE(f.server.last().body, R"({"link":"off"})");
        QCOMPARE(off, (TeamTools::GuideLink{false, std::nullopt, std::nullopt}));

        // The member may delete the guide although the owner changed it last, since the member
        // added it.
        doduvadiv::waitFor(TeamTools::deleteGuide(made.id, f.id, f.member));
        QCOMPARE(f.server.last().body, "{}");
        QVERIFY(wait(TeamTools::guides(f.id, me)).empty());
    }

    // Guides as read: optional fields, the link's expiry, the time stamp.
    void guideRecords_data() {
        // Each value starts with a comma because it is appended after the last field of a complete
        // guide; an empty value leaves that guide as it is.
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("outcome");
        // The stamp is read with two decimals, 07.25, and written with three, 07.250.
        QTest::newRow("bare") << QByteArray() << "ok link off, expires never, updated 2026-03-04T05:06:07.250Z";
        // linkExpires counts milliseconds since 1970: 1700000000000 is 1,700,000,000 seconds, or
        // 2023-11-14 22:13:20 UTC.
        QTest::newRow("milliseconds") << QByteArray(R"(,"hasLink":true,"linkExpires":1700000000000)")
                                      << "ok link on, expires 2023-11-14T22:13:20.000Z, updated 2026-03-04T05:06:07.250Z";
        // 1e300 is far beyond a 64-bit count of milliseconds, about 9.2e18 at most. It has to read
        // as no expiry, while the link itself stays on.
        QTest::newRow("1e300 is no date") << QByteArray(R"(,"hasLink":true,"linkExpires":1e300)")
                                          << "ok link on, expires never, updated 2026-03-04T05:06:07.250Z";
        QTest::newRow("-1e300 is no date") << QByteArray(R"(,"linkExpires":-1e300)")
                                           << "ok link off, expires never, updated 2026-03-04T05:06:07.250Z";
        // An explicit null counts the same as a missing field for these three.
        QTest::newRow("nulls") << QByteArray(R"(,"body":null,"hasLink":null,"linkExpires":null)")
                               << "ok link off, expires never, updated 2026-03-04T05:06:07.250Z";
        // Only null and absence are forgiven; a value of the wrong type fails the guide.
        QTest::newRow("link as text") << QByteArray(R"(,"hasLink":"yes")") << "error Guide: hasLink is not a boolean";
    }
    void guideRecords() {
        QFETCH(QByteArray, extra);
        // The two raw literals join into one before `extra` and the closing brace are added. With
        // an empty `extra` the object ends right after canDelete.
        const QByteArray json = R"({"id":"g","title":"T","preview":"P","updated":"2026-03-04T05:06:07.25Z",)"
                                R"("addedBy":{"email":"a","name":""},"updatedBy":{"email":"a","name":""},"canDelete":true)" +
                                extra + "}";
        QTEST(attempt([&] {
                  // Parses the text directly, without a server, so the row tests the record alone.
                  const TeamTools::Guide g = TeamTools::Guide::fromJson(AccountClient::replyRoot(json));
                  const std::optional<QDateTime> expiry = g.linkExpiryDate();
                  return QStringLiteral("link %1, expires %2, updated %3")
                      .arg(g.linkOpen() ? "on" : "off",
                           expiry ? AccountClient::withFractions.text(*expiry) : QStringLiteral("never"),
                           AccountClient::withFractions.text(*g.updatedDate()));
              }),
              "outcome");
    }

    // A 20 MB guide comes through whole; a 20 MB page of HTML is a clear failure.
    void largeReplies() {
        FakeAccountServer server;
        // 20 * 1024 * 1024 is 20,971,520 characters. They are plain ASCII, so the body takes as
        // many bytes in the JSON.
        const QString body(20 * 1024 * 1024, u'x');
        const QJsonObject person{{"email", "a@t"}, {"name", "A"}};
        server.script("GET", "workspaces/w/guides/g", ScriptedResponse::json(QJsonDocument(QJsonObject{
            {"id", "g"}, {"title", "T"}, {"preview", "P"}, {"updated", ""}, {"body", body},
            {"addedBy", person}, {"updatedBy", person}, {"canDelete", false}}).toJson(QJsonDocument::Compact)));
        // Comparing the lengths is enough to notice a reply cut short.
        QCOMPARE(wait(TeamTools::guide("g", "w", server.token())).body->size(), body.size());
        // The page is no JSON and comes with status 500. The error must be built from the status,
        // with none of the page in it.
        server.script("GET", "workspaces/w/glossary", ScriptedResponse::text("<html>" + QByteArray(20 * 1024 * 1024, 'y'), 500, "text/html"));
        QCOMPARE(attempt([&] { return QString::number(wait(TeamTools::glossary("w", server.token())).size()); }),
                 "error Doduvadiv's server answered 500.");
    }

    void guideDates() {
        TeamTools::Guide g;
        g.updated = "2026-03-04T05:06:07Z";
        // A stamp without fractions is read as UTC; guideRecords covers the form with fractions.
        QCOMPARE(g.updatedDate(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
        // An empty stamp gives no value at all rather than an invalid QDateTime, so callers can
        // test the optional alone.
        g.updated = "";
        QCOMPARE(g.updatedDate(), std::nullopt);
        // A link reply without an address.
        QCOMPARE(TeamTools::GuideLink::fromJson(AccountClient::replyObject(R"({"hasLink":false})")),
                 (TeamTools::GuideLink{false, std::nullopt, std::nullopt}));
    }

    // Builds up Slack, Jira and Linear in that order and removes Slack again. The indexes used
    // below depend on this order.
    void connections() {
        TeamFixture f;
        const QString me = f.server.token();
        using TeamTools::Kind;
        // ready is separate from the list: it is true here with nothing connected, and the end of
        // the test turns it off while two connections remain.
        TeamTools::Connections c = wait(TeamTools::connections(f.id, f.member));
        QVERIFY(c.ready && c.connections.empty());

        // connect() returns the full list after the change, so `c` is replaced each time and not
        // added to.
        c = wait(TeamTools::connect(Kind::Slack, "https://hooks.slack.test/T1", {}, f.id, me));
        const QByteArray sent = "{\"config\":{},\"kind\":\"slack\",\"secret\":\"https://hooks.slack.test/T1\"}";
        QCOMPARE(f.server.last().body, sent);
        QCOMPARE(c.connections.size(), size_t(1));
        // Without a channel in the config the detail falls back to "Webhook"; with "eng" it
        // becomes "#eng" below.
        QCOMPARE(c.connections[0].detail(), "Webhook");
        QCOMPARE(c.connections[0].addedBy.displayName(), "Me");
        c = wait(TeamTools::connect(Kind::Slack, "https://hooks.slack.test/T2", {{"channel", "eng"}}, f.id, me));
        QCOMPARE(c.connections.size(), size_t(1)); // one per kind
        QCOMPARE(c.connections[0].detail(), "#eng");
        // Two settings go along, and the detail shows the site's host without the scheme.
        c = wait(TeamTools::connect(Kind::Jira, "tok", {{"site", "https://corp.atlassian.test"}, {"email", "a@corp.test"}}, f.id, me));
        QCOMPARE(c.connections[1].detail(), "corp.atlassian.test");
        c = wait(TeamTools::connect(Kind::Linear, "lin_api", {}, f.id, me));
        // Nothing sent for Linear contains this name, so it comes from the reply.
        QCOMPARE(c.connections[2].detail(), "Acme");
        // Connecting needs an owner or admin, yet the member may read the options in the next
        // check.
        QCOMPARE(attempt([&] { return QString::number(wait(TeamTools::connect(Kind::Hubspot, "x", {}, f.id, f.member)).ready); }),
                 "error Only owners and admins can do that");

        QCOMPARE(wait(TeamTools::options(Kind::Linear, f.id, f.member)), (std::vector<TeamTools::Option>{{"team-eng", "Engineering"}}));
        QCOMPARE(f.server.last().rawPath, "/workspaces/" + f.id.toUtf8() + "/connections/linear/options");
        // A connected kind without choices gives an empty list, whereas a kind that isn't
        // connected is an error. HubSpot is the latter because its connect() was refused above.
        QVERIFY(wait(TeamTools::options(Kind::Slack, f.id, me)).empty());
        QCOMPARE(attempt([&] { return QString::number(wait(TeamTools::options(Kind::Hubspot, f.id, me)).size()); }),
                 "error Not connected");

        // Whatever the reply of a disconnect holds.
        doduvadiv::waitFor(TeamTools::disconnect(Kind::Slack, f.id, me));
        QCOMPARE(f.server.last().rawPath, "/workspaces/" + f.id.toUtf8() + "/connections/slack/delete");
        QCOMPARE(f.server.last().body, "{}");
        c = wait(TeamTools::connections(f.id, me));
        // Three kinds were connected and one removed, so Jira moves up to index 0.
        QCOMPARE(c.connections.size(), size_t(2));
        QCOMPARE(c.connections[0].kind, Kind::Jira);
        f.server.connectionsReady = false;
        QVERIFY(!wait(TeamTools::connections(f.id, me)).ready);
    }

    // The outcome reads "ok", the number of connections, the ready flag and then the detail of
    // each connection.
    void connectionReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("outcome");
        const QByteArray by = R"("addedBy":{"email":"a@t","name":""})";
        QTest::newRow("not ready") << QByteArray(R"({"connections":[],"ready":false})") << "ok 0 false";
        QTest::newRow("one") << R"({"connections":[{"kind":"hubspot","config":{"portal":"9"},)" + by + R"(}],"ready":true})"
                             << "ok 1 true Portal 9";
        // An unknown kind fails the whole list; the entry is not skipped.
        QTest::newRow("unknown kind") << R"({"connections":[{"kind":"teams","config":{},)" + by + R"(}],"ready":true})"
                                      << "error Connection: kind is not a kind of connection";
        // Config values are text only: the number 3 is refused, not converted to "3".
        QTest::newRow("config value not text") << R"({"connections":[{"kind":"slack","config":{"channel":3},)" + by + R"(}],"ready":true})"
                                               << "error Connection: config holds a non-string";
        QTest::newRow("no ready") << QByteArray(R"({"connections":[]})") << "error Connections: ready is missing";
    }
    void connectionReplies() {
        QFETCH(QByteArray, reply);
        FakeAccountServer server;
        server.script("GET", "workspaces/w/connections", ScriptedResponse::json(reply));
        QTEST(attempt([&] {
                  const TeamTools::Connections c = wait(TeamTools::connections("w", server.token()));
                  QString text = QStringLiteral("%1 %2").arg(c.connections.size()).arg(c.ready ? "true" : "false");
                  for (const TeamTools::Connection &one : c.connections)
                      text += u' ' + one.detail();
                  // The comparison covers the whole reply, so a field lost by toJson() shows up
                  // even if the details still match.
                  return TeamTools::Connections::fromJson(c.toJson()) == c ? text : QStringLiteral("round trip differs");
              }),
              "outcome");
    }

    // Separates a reply without a list, which is an error, from one with an empty list, which is a
    // valid answer.
    void optionReplies() {
        FakeAccountServer server;
        server.script("GET", "workspaces/w/connections/jira/options", ScriptedResponse::json("{}"));
        QCOMPARE(attempt([&] { return QString::number(wait(TeamTools::options(TeamTools::Kind::Jira, "w", server.token())).size()); }),
                 "error Options: options is missing");
        server.script("GET", "workspaces/w/connections/jira/options", ScriptedResponse::json(R"({"options":[]})"));
        QVERIFY(wait(TeamTools::options(TeamTools::Kind::Jira, "w", server.token())).empty());
        // Equality and hash must use both fields: the two equal entries collapse into one and the
        // pair that differs only in its second field stays, which makes 2.
        QCOMPARE((QSet<TeamTools::Option>{{"A", "1"}, {"A", "1"}, {"A", "2"}}).size(), 2);
    }

    void rules() {
        TeamFixture f;
        const QString me = f.server.token();
        using namespace TeamTools;
        // addRule() returns all of the team's rules and runs, so later steps read the new state
        // from `rules` without asking again.
        Rules rules = wait(addRule(Trigger::RecapShared, Action::SlackPost, {}, Rule::Via::Workspace, f.id, me));
        QCOMPARE(f.server.last().body, R"({"action":"slack_post","options":{},"trigger":"recap_shared","via":"workspace"})");
        // The server refuses this pair of trigger and action. The `.rules.at(0).id` only gives the
        // lambda a string to return should the call succeed.
        QCOMPARE(attempt([&] { return wait(addRule(Trigger::ItemAssigned, Action::HubspotNote, {}, Rule::Via::Member, f.id, me)).rules.at(0).id; }),
                 "error HubSpot notes follow shared recaps only");
        QCOMPARE(attempt([&] { return wait(addRule(Trigger::RecapShared, Action::SlackPost, {}, Rule::Via::Member, f.id, f.member)).rules.at(0).id; }),
                 "error Only owners and admins can do that");
        rules = wait(addRule(Trigger::RecapShared, Action::LinearIssue, {{"teamName", "Eng"}}, Rule::Via::Member, f.id, me));
        // Two rules, although four were requested: neither refused one was stored.
        QCOMPARE(rules.rules.size(), size_t(2));
        // A copy, because `rules` is assigned anew below and a reference into its vector would
        // dangle.
        const Rule member = rules.rules[1];
        QCOMPARE(member.options, (QMap<QString, QString>{{"teamName", "Eng"}}));
        QCOMPARE(member.via, Rule::Via::Member);

        // Switches off the workspace rule and leaves the member rule on, which the sharing step
        // below needs.
        rules = wait(setRule(rules.rules[0].id, false, f.id, me));
        QCOMPARE(f.server.last().body, R"({"enabled":false})");
        QVERIFY(!rules.rules[0].enabled);

        // Sharing a recap with the team hands back the member rules it sets off.
        Shares::Recap recap;
        recap.title = "Weekly";
        // Only the member rule is expected back; the other one runs via the workspace and is off
        // by now.
        const std::optional<Shares::Saved> saved =
            wait(Shares::save(recap, "M-1", f.id, Shares::LinkMode::Keep, 0, f.member));
        QCOMPARE(saved->memberRules, (std::optional<std::vector<Rule>>{{member}}));

        // The member reports a run of a rule that the owner made, so reporting isn't limited to
        // owners and admins as adding is.
        doduvadiv::waitFor(report(member.id, f.id, "Weekly", true, "Created 2 issues in Eng", f.member));
        QCOMPARE(f.server.last().json(), (QJsonObject{{"subject", "Weekly"}, {"ok", true}, {"detail", "Created 2 issues in Eng"}}));
        doduvadiv::waitFor(report(member.id, f.id, "Retro", false, "No such team", f.member));
        // 301 characters is one over the limit of 300. The refused report must not be stored,
        // which the count of two runs below confirms.
        QCOMPARE(attempt([&] {
                     doduvadiv::waitFor(report(member.id, f.id, "Long", true, QString(301, u'x'), f.member));
                     return QString();
                 }),
                 "error The detail is longer than 300 characters");
        rules = wait(TeamTools::rules(f.id, f.member));
        QCOMPARE(rules.runs.size(), size_t(2));
        QCOMPARE(rules.runs[0].subject, "Retro"); // newest first
        QVERIFY(!rules.runs[0].ok);
        // The older run belongs to the first report, the one for "Weekly".
        QCOMPARE(rules.runs[1].rule, member.id);

        doduvadiv::waitFor(deleteRule(member.id, f.id, me));
        QCOMPARE(f.server.last().body, "{}");
        // What remains is the workspace rule: switching it off did not delete it.
        QCOMPARE(wait(TeamTools::rules(f.id, me)).rules.size(), size_t(1));
    }

    // Rules as read: required id, trigger and action; defaults for the rest.
    void ruleReplies_data() {
        // The outcome lists id, trigger, action, the keys of the options in braces, on or off, and
        // via.
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("bare") << QByteArray(R"({"id":"r","trigger":"item_assigned","action":"jira_issue"})")
                              << "ok r item_assigned jira_issue {} on workspace";
        // An unknown via and an enabled that isn't a boolean fall back to the defaults,
        // "workspace" and "on", instead of failing the rule.
        QTest::newRow("unknown via, enabled as text")
            << QByteArray(R"({"id":"r","trigger":"recap_shared","action":"slack_post","via":"robot","enabled":"no","options":{"channel":"x"}})")
            << "ok r recap_shared slack_post {channel} on workspace";
        QTest::newRow("off, member") << QByteArray(R"({"id":"r","trigger":"recap_shared","action":"slack_post","via":"member","enabled":false})")
                                     << "ok r recap_shared slack_post {} off member";
        // The action has no fallback: a rule with an unknown one fails.
        QTest::newRow("unknown action") << QByteArray(R"({"id":"r","trigger":"recap_shared","action":"email"})")
                                        << "error Rule: action is not an action";
        QTest::newRow("no id") << QByteArray(R"({"trigger":"recap_shared","action":"slack_post"})") << "error Rule: id is missing";
    }
    void ruleReplies() {
        QFETCH(QByteArray, rule);
        FakeAccountServer server;
        // The row's rule becomes the only entry of a complete reply, with an empty list of runs.
        server.script("GET", "workspaces/w/rules", ScriptedResponse::json(R"({"rules":[)" + rule + R"(],"runs":[]})"));
        QTEST(attempt([&] {
                  const TeamTools::Rule r = wait(TeamTools::rules("w", server.token())).rules.at(0);
                  // Only the keys of the options are printed, so {"channel":"x"} shows as
                  // {channel}.
                  return QStringLiteral("%1 %2 %3 {%4} %5 %6")
                      .arg(r.id, TeamTools::rawValue(r.trigger), TeamTools::rawValue(r.action), r.options.keys().join(u','),
                           r.enabled ? "on" : "off", TeamTools::rawValue(r.via));
              }),
              "outcome");
        // A bad run fails the list as well.
        server.script("GET", "workspaces/w/rules",
                      ScriptedResponse::json(R"({"rules":[],"runs":[{"id":"1","rule":"r","subject":"s","ok":true,"created":"c"}]})"));
        // The list of rules is empty here, so the error can only come from the run.
        QCOMPARE(attempt([&] { return QString::number(wait(TeamTools::rules("w", server.token())).runs.size()); }),
                 "error Run: detail is missing");
    }
};

// The class uses Q_OBJECT inside a .cpp, so the moc output has to be included after it, below and
// outside the namespace.
DODUVADIV_TEST_GUILESS_MAIN(TestTeamTools)
} // namespace tst_teamtools

#include "tst_teamtools.moc"
