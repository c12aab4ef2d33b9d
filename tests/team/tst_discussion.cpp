/*
 * Exercises the Discussion calls in two ways. Some tests use the state FakeAccountServer keeps,
 * changing shares and notices through one call and reading them back through another, so their
 * steps depend on the order they stand in. Others script a single raw reply and check how it is
 * decoded, including which error text a bad part leads to. Calls are awaited one by one, so
 * server.last() refers to the request just made.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "support/FakeAccountServer.h"
#include "team/AccountClient.h"
#include "team/Discussion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_discussion {

const QJsonObject ann{{"email", "ann@team.test"}, {"name", "Ann"}};

// Builds one notice as JSON bytes. "extra" goes in right before the closing brace, so it must
// start with a comma when given. Both values are filled in by a single arg() call, so a percent
// mark inside the first can't be taken for the second placeholder.
QByteArray notice(const QString &kind, const QString &extra = QString()) {
    return QStringLiteral(R"({"id":"n1","kind":"%1","shareId":"s1","title":"Pricing","actor":{"email":"a@t","name":"A"},)"
                          R"("text":"hi","created":"2026-03-02T09:15:07.123Z","read":false%2})")
        .arg(kind, extra)
        .toUtf8();
}

// A share of the fake with one person besides the user.
FakeAccountServer::Share &addShare(FakeAccountServer &server, const QString &id) {
    // The fields are filled by position, so their order must match the struct. "team-1" is the
    // workspace that assignments() later expects back, and the last array holds the two people a
    // thread lists.
    server.shares.append({id, ann, "M", QJsonValue("team-1"), QJsonObject{{"title", "Pricing"}}, false, {}, {}, {},
                          QJsonArray{ann, server.me}});
    // The reference points into the server's list, so appending another share may leave it
    // dangling.
    return server.shares.last();
}

class TestDiscussion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows one comment from posting to removal; each step uses the id the first one returned.
    // The slash in "s/1" checks that the share id is escaped in every path, since the fake must
    // still see it as one segment.
    void commentEditDelete() {
        FakeAccountServer server;
        addShare(server, "s/1");
        // 100,005 characters with the mention, which must come back uncut.
        const QString longText = QString(100'000, u'a') + " @Ann";
        const Discussion::Comment posted =
            doduvadiv::waitFor(Discussion::comment("s/1", longText, {"ann@team.test"}, server.token()));
        QCOMPARE(server.last().segments, QStringList({"shares", "s/1", "comments"}));
        // The people mentioned travel as their own list of addresses, apart from the "@Ann" in the
        // text.
        QCOMPARE(server.last().json(), QJsonObject({{"body", longText}, {"mentions", QJsonArray{"ann@team.test"}}}));
        QCOMPARE(posted.body, longText);
        QVERIFY(!posted.edited);
        QVERIFY(posted.createdDate());

        const Discussion::Comment edited =
            doduvadiv::waitFor(Discussion::edit("s/1", posted.id, "short", {}, server.token()));
        QCOMPARE(server.last().segments, QStringList({"shares", "s/1", "comments", posted.id, "edit"}));
        QCOMPARE(edited.body, "short");
        QVERIFY(edited.edited);

        Discussion::Thread thread = doduvadiv::waitFor(Discussion::thread("s/1", server.token()));
        QCOMPARE(thread.comments.size(), size_t(1));
        // Compares the whole comment, so the thread must report the same data as the reply to the
        // edit.
        QCOMPARE(thread.comments[0], edited);
        QCOMPARE(thread.people.size(), size_t(2));

        doduvadiv::waitFor(Discussion::deleteComment("s/1", posted.id, server.token()));
        QCOMPARE(server.last().segments, QStringList({"shares", "s/1", "comments", posted.id, "delete"}));
        // Deleting has no data to send, yet it passes an empty object, because a call without a
        // body would go out as a GET.
        QCOMPARE(server.last().body, QByteArray("{}"));
        QVERIFY(doduvadiv::waitFor(Discussion::thread("s/1", server.token())).comments.empty());
    }

    void assignments() {
        FakeAccountServer server;
        addShare(server, "s#1");
        // The "#" in the id would start a URL fragment if it were not escaped, and the rest of the
        // path would be lost.
        auto reply = doduvadiv::waitFor(Discussion::assign("s#1", "Send the deck", server.me.value("email").toString(), server.token()));
        QVERIFY(reply.rules.empty() && !reply.workspace); // 204
        QCOMPARE(server.last().segments, QStringList({"shares", "s#1", "assign"}));
        doduvadiv::waitFor(Discussion::setDone("s#1", "Send the deck", true, server.token()));
        // An item has no id of its own: its text names it within the share.
        QCOMPARE(server.last().json(), QJsonObject({{"item", "Send the deck"}, {"done", true}}));

        const auto mine = doduvadiv::waitFor(Discussion::assigned(server.token()));
        QCOMPARE(mine.size(), size_t(1));
        // The id joins share and item text with a line break, so equal texts in different shares
        // stay apart.
        QCOMPARE(mine[0].id(), "s#1\nSend the deck");
        QVERIFY(mine[0].done);
        QCOMPARE(mine[0].workspace, "team-1");

        const Discussion::Thread thread = doduvadiv::waitFor(Discussion::thread("s#1", server.token()));
        // The lookup is exact: another case or a trailing space finds nothing.
        QVERIFY(thread.assignment("Send the deck"));
        QVERIFY(!thread.assignment("send the deck"));
        QVERIFY(!thread.assignment("Send the deck "));

        // Removing sends email: null, and the server hands back its member rules.
        server.memberRules = QJsonArray{QJsonObject{{"id", "r1"}, {"trigger", "item_assigned"}, {"action", "slack_post"},
                                                    {"via", "member"}, {"options", QJsonObject{{"channel", "sales"}}}}};
        reply = doduvadiv::waitFor(Discussion::assign("s#1", "Send the deck", std::nullopt, server.token()));
        // The key has to be sent with null as its value, and not left out, when the person is
        // std::nullopt.
        QVERIFY(server.last().json().contains("email"));
        QVERIFY(server.last().json().value("email").isNull());
        QCOMPARE(reply.rules.size(), size_t(1));
        QCOMPARE(reply.rules[0].via, TeamTools::Rule::Via::Member);
        QCOMPARE(reply.workspace, "team-1");
        // After the removal the item must be gone from the user's list too, not just from the
        // reply.
        QVERIFY(doduvadiv::waitFor(Discussion::assigned(server.token())).empty());
    }

    // The reply to an assignment is read when it can be, and dropped when not.
    void assignReplies_data() {
        // Nothing in this table is an error to the caller. A reply that can't be read looks the
        // same as one without rules: count 0 and no workspace.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("rules");
        QTest::addColumn<QString>("workspace");
        QTest::newRow("no bytes") << QByteArray() << 0 << "";
        QTest::newRow("null") << QByteArray("null") << 0 << "";
        QTest::newRow("no rules") << QByteArray("{}") << 0 << "";
        QTest::newRow("workspace only") << QByteArray(R"({"workspace":"w1"})") << 0 << "w1";
        QTest::newRow("rules null") << QByteArray(R"({"memberRules":null,"workspace":"w1"})") << 0 << "w1";
        QTest::newRow("not JSON") << QByteArray("<html>") << 0 << "";
        // One unknown action drops the whole reply, not just its rule: "w1" is lost as well, while
        // the row with null rules above keeps it.
        QTest::newRow("unknown action") << QByteArray(R"({"memberRules":[{"id":"r","trigger":"recap_shared","action":"fax"}],"workspace":"w1"})")
                                        << 0 << "";
        // Both rules are kept although "enabled" holds a text in the second and is absent in the
        // first, so that field isn't strict.
        QTest::newRow("two rules") << QByteArray(R"({"memberRules":[{"id":"r","trigger":"recap_shared","action":"jira_issue"},)"
                                                 R"({"id":"q","trigger":"item_assigned","action":"hubspot_note","enabled":"yes"}]})")
                                   << 2 << "";
    }
    void assignReplies() {
        QFETCH(QByteArray, reply);
        FakeAccountServer server;
        server.script("POST", "shares/s1/assign", ScriptedResponse::json(reply));
        const auto result = doduvadiv::waitFor(Discussion::assign("s1", "x", "a@t", server.token()));
        QTEST(int(result.rules.size()), "rules");
        // A missing workspace and an empty one both become "" here, so the table doesn't tell them
        // apart.
        QTEST(result.workspace.value_or(QString()), "workspace");
    }

    void inboxAndSettings() {
        FakeAccountServer server;
        // Two unread notices that differ in their id alone, so the counts below show which were
        // marked.
        for (const char *id : {"n1", "n2"})
            server.notices.append(QJsonObject{{"id", id}, {"kind", "comment"}, {"shareId", "s1"}, {"title", "Pricing"},
                                              {"actor", ann}, {"text", "hi"}, {"created", "2026-03-02T09:15:07Z"},
                                              {"read", false}});
        Discussion::Inbox inbox = doduvadiv::waitFor(Discussion::inbox(server.token()));
        QCOMPARE(inbox.unread, 2);
        QVERIFY(inbox.emails);
        QCOMPARE(inbox.notifications[1].id, "n2");
        // The zone "Z" must give a UTC time, whatever the zone of the computer running the test.
        QCOMPARE(inbox.notifications[0].createdDate(), QDateTime(QDate(2026, 3, 2), QTime(9, 15, 7), Qt::UTC));

        // An empty list is not the same as no list. It is sent as an empty "ids" and marks
        // nothing, while std::nullopt further down leaves the key out and marks everything.
        doduvadiv::waitFor(Discussion::markRead(QStringList{}, server.token()));
        QCOMPARE(server.last().body, QByteArray(R"({"ids":[]})"));
        doduvadiv::waitFor(Discussion::markRead(QStringList{"n2"}, server.token()));
        // Of two unread notices the empty list took none and "n2" took one, so 1 is left.
        QCOMPARE(doduvadiv::waitFor(Discussion::inbox(server.token())).unread, 1);
        doduvadiv::waitFor(Discussion::markRead(std::nullopt, server.token()));
        QCOMPARE(server.last().body, QByteArray("{}"));
        QCOMPARE(doduvadiv::waitFor(Discussion::inbox(server.token())).unread, 0);

        doduvadiv::waitFor(Discussion::setEmails(false, server.token()));
        QCOMPARE(server.last().json(), QJsonObject({{"emails", false}}));
        // Reads the setting back from the server, since the call's own reply isn't looked at.
        QVERIFY(!doduvadiv::waitFor(Discussion::inbox(server.token())).emails);
    }

    // Replies that must decode: one bad part fails the whole reply.
    void decoding_data() {
        // Unlike the reply to an assignment, these can't be dropped quietly, and the error names
        // the type and the field at fault. An "ok" row gives the number of notifications or
        // comments.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // Left without its closing brace on purpose, so that a row can add canDelete or close the
        // object without it.
        const QByteArray comment = R"({"id":"c1","author":{"email":"a@t","name":""},"body":"hi","mentions":[],)"
                                   R"("created":"2026-03-02T09:15:07Z","mine":true)";
        QTest::newRow("inbox") << "notifications" << "{\"notifications\":[" + notice("mention") + "],\"unread\":1,\"emails\":false}"
                               << "ok 1";
        // JSON has one number type, so 3.0 counts as the integer 3. The expected 0 is the length
        // of the list, not the unread count.
        QTest::newRow("unread as 3.0") << "notifications" << QByteArray(R"({"notifications":[],"unread":3.0,"emails":true})")
                                       << "ok 0";
        QTest::newRow("unread as 3.5") << "notifications" << QByteArray(R"({"notifications":[],"unread":3.5,"emails":true})")
                                       << "error Inbox: unread is not an integer";
        // A kind outside the known set fails the whole inbox, where "mention" and "done" are
        // accepted.
        QTest::newRow("notice kind like") << "notifications" << "{\"notifications\":[" + notice("like") + "],\"unread\":1,\"emails\":false}"
                                          << "error Notice: kind is not a notice kind";
        QTest::newRow("no emails") << "notifications" << "{\"notifications\":[" + notice("done") + "],\"unread\":1}"
                                   << "error Inbox: emails is missing";
        // Null in a required field is reported just like an absent one.
        QTest::newRow("actor null") << "notifications"
                                    << QByteArray(R"({"notifications":[{"id":"n","kind":"done","shareId":"s","title":"t","actor":null,"text":"","created":"","read":true}],"unread":0,"emails":true})")
                                    << "error Notice: actor is missing";
        QTest::newRow("thread with comment") << "shares/s1/discussion"
                                             << "{\"comments\":[" + comment + ",\"canDelete\":false}],\"assignments\":[],\"people\":[]}"
                                             << "ok 1";
        QTest::newRow("canDelete missing") << "shares/s1/discussion"
                                           << "{\"comments\":[" + comment + "}],\"assignments\":[],\"people\":[]}"
                                           << "error Comment: canDelete is missing";
        QTest::newRow("thread without people") << "shares/s1/discussion" << QByteArray(R"({"comments":[],"assignments":[]})")
                                               << "error Thread: people is missing";
        // The error names the innermost type, Person, and not the thread around it.
        QTest::newRow("person without name") << "shares/s1/discussion"
                                             << QByteArray(R"({"comments":[],"assignments":[],"people":[{"email":"a@t"}]})")
                                             << "error Person: name is missing";
        // Here an empty body is an error, although the same reply to an assignment is fine.
        QTest::newRow("empty reply") << "shares/s1/discussion" << QByteArray()
                                     << "error The data couldn't be read because it isn't in the correct format.";
        QTest::newRow("a list, not an object") << "shares/s1/discussion" << QByteArray("[]")
                                               << "error The data couldn't be read because it isn't in the correct format.";
    }
    void decoding() {
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        FakeAccountServer server;
        server.script("GET", path, ScriptedResponse::json(reply));
        QString result;
        try {
            // The path picks the call as well as the scripted route. The other rows use
            // shares/s1/discussion, which is what thread("s1") asks for, so a new path needs its
            // own branch here.
            if (path == u"notifications")
                result = QStringLiteral("ok %1").arg(doduvadiv::waitFor(Discussion::inbox(server.token())).notifications.size());
            else
                result = QStringLiteral("ok %1").arg(doduvadiv::waitFor(Discussion::thread("s1", server.token())).comments.size());
        } catch (const std::exception &e) {
            result = QStringLiteral("error ") + AccountClient::message(e);
        }
        QTEST(result, "expected");
    }

    // A date needs a zone to be accepted, with or without a fraction of a second. Otherwise the
    // stamp gives no date, and the text in "created" is all there is.
    void createdDates_data() {
        QTest::addColumn<QString>("created");
        QTest::addColumn<bool>("dated");
        QTest::newRow("fraction") << "2026-03-02T09:15:07.5Z" << true;
        QTest::newRow("whole seconds") << "2026-03-02T09:15:07Z" << true;
        QTest::newRow("offset") << "2026-03-02T09:15:07.5+02:00" << true;
        QTest::newRow("no zone: never local time") << "2026-03-02T09:15:07" << false;
        QTest::newRow("date only") << "2026-03-02" << false;
    }
    void createdDates() {
        QFETCH(QString, created);
        Discussion::Notice n;
        n.created = created;
        Discussion::Comment c;
        c.created = created;
        QTEST(n.createdDate().has_value(), "dated");
        // Notices and comments must read the same text alike, including when neither yields a
        // date.
        QCOMPARE(c.createdDate(), n.createdDate());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDiscussion)
} // namespace tst_discussion

#include "tst_discussion.moc"
