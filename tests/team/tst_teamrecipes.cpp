// A team's shared recipes through the real account client against the
// loopback account server: the wire format of the three routes, the
// conversion to recipes, failures passed through and strict decoding.
#include "support/TestMain.h"
#include "base/Async.h"
#include "base/Error.h"
#include "net/APIError.h"
#include "support/FakeAccountServer.h"
#include "support/FakeTeamRecipes.h"
#include "team/AccountClient.h"
#include "team/TeamRecipes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_teamrecipes {
const QString token = QStringLiteral("session-token");

// The id, symbol, category, origin and author here differ from what the server sends back, so a
// share that returned its own input instead of the reply would fail the comparison in
// shareListUpdateDelete.
Recipe recipe(const QString &name) {
    return Recipe{"local-id", name, "Blurb", "Ask about {company}", "star", Recipe::Category::Sales,
                  Recipe::Origin::Mine, QStringLiteral("me"), true};
}

QStringList names(const std::vector<Recipe> &recipes) {
    QStringList out;
    for (const Recipe &r : recipes)
        out << r.name;
    return out;
}

// "ok" or the failure as "<type> <status> <body>".
QString failure(const std::function<void()> &run) {
    // Handlers are tried in order, so the general one stays last. Its "other " prefix keeps an
    // unexpected error from matching "ok", "decode" or an "http" text.
    try {
        run();
        return QStringLiteral("ok");
    } catch (const APIError &e) {
        // The body is filled in last and unparsed, so a percent sign inside it is not taken for a
        // placeholder and HTML comes out as it was sent.
        return QStringLiteral("http %1 %2").arg(e.status()).arg(e.body());
    } catch (const DecodeError &) {
        return QStringLiteral("decode");
    } catch (const std::exception &e) {
        return QStringLiteral("other ") + AccountClient::message(e);
    }
}
} // namespace tst_teamrecipes
using namespace tst_teamrecipes;

// Qt Test runs the private slots, and a slot with a partner ending in _data once per row of that
// table. Test functions start a server of their own, so no recipe, request or script carries over
// between rows.
class TestTeamRecipes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shareListUpdateDelete() {
        // The routes are built on the server and declared after it, so they are destroyed first.
        // Keep this order.
        FakeAccountServer server(token);
        FakeTeamRecipes routes(server);
        QVERIFY(doduvadiv::waitFor(Recipes::team("w1", token)).empty());

        // Without an id the share creates a recipe; the same call with "tr-1" further down updates
        // that one.
        const Recipe shared = doduvadiv::waitFor(Recipes::shareWithTeam(recipe("Renewal prep"), std::nullopt, "w1", token));
        // A copy, because the checks below concern this request and last() moves on with the next
        // call.
        const AccountRequest create = server.last();
        QCOMPARE(create.method, QByteArray("POST"));
        QCOMPARE(create.rawPath, QByteArray("/workspaces/w1/recipes"));
        QCOMPARE(create.contentType, QByteArray("application/json"));
        QCOMPARE(create.key, std::optional<QByteArray>("session-token"));
        // Exactly the three texts: no id, symbol, category, origin or author.
        QCOMPARE(create.body, QByteArray(R"({"description":"Blurb","name":"Renewal prep","prompt":"Ask about {company}"})"));
        // The result is built from the reply: "tr-1" replaces "local-id", the author is the
        // account's name rather than "me", and symbol, category and origin take the values of a
        // team recipe.
        QCOMPARE(shared, (Recipe{"tr-1", "Renewal prep", "Blurb", "Ask about {company}", "person.2", Recipe::Category::Week,
                                 Recipe::Origin::Team, QStringLiteral("Ann Berg"), true}));

        doduvadiv::waitFor(Recipes::shareWithTeam(recipe("Second"), std::nullopt, "w1", token));
        // An update goes to the same route as a create; only the added "id" in the body tells them
        // apart. The body is compared as an object here, so key order does not count.
        const Recipe updated = doduvadiv::waitFor(Recipes::shareWithTeam(recipe("Renewal prep v2"), QStringLiteral("tr-1"), "w1", token));
        QCOMPARE(server.last().json(), (QJsonObject{{"id", "tr-1"}, {"name", "Renewal prep v2"}, {"description", "Blurb"},
                                                    {"prompt", "Ask about {company}"}}));
        QCOMPARE(updated.id, QStringLiteral("tr-1"));

        // The updated recipe keeps its place ahead of "Second" and no third entry appears: it was
        // replaced, not appended.
        QCOMPARE(names(doduvadiv::waitFor(Recipes::team("w1", token))), (QStringList{"Renewal prep v2", "Second"}));
        QCOMPARE(server.last().method, QByteArray("GET"));
        QCOMPARE(server.last().rawPath, QByteArray("/workspaces/w1/recipes"));
        QVERIFY(server.last().body.isEmpty() && server.last().contentType.isEmpty());

        // Deleting is a POST to a path of its own and carries an empty JSON object, not an empty
        // body.
        doduvadiv::waitFor(Recipes::deleteTeam("tr-1", "w1", token));
        QCOMPARE(server.last().method, QByteArray("POST"));
        QCOMPARE(server.last().rawPath, QByteArray("/workspaces/w1/recipes/tr-1/delete"));
        QCOMPARE(server.last().body, QByteArray("{}"));
        QCOMPARE(names(doduvadiv::waitFor(Recipes::team("w1", token))), QStringList{"Second"});
        QVERIFY(doduvadiv::waitFor(Recipes::team("w2", token)).empty());
    }

    void authorIsAddressWithoutName() {
        FakeAccountServer server(token);
        // With an empty name in addedBy the author falls back to the email.
        FakeTeamRecipes routes(server, QJsonObject{{"email", "bo@example.com"}, {"name", ""}});
        QCOMPARE(doduvadiv::waitFor(Recipes::shareWithTeam(recipe("R"), std::nullopt, "w1", token)).author,
                 QStringLiteral("bo@example.com"));
    }

    // Identifiers stay inside their one path segment.
    void identifiersInPaths_data() {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QByteArray>("listPath");
        // The slash becomes %2F, so "a/b" remains one segment; sent bare, it would read as
        // workspace "a" followed by a folder "b".
        QTest::newRow("slash") << "a/b" << QByteArray("/workspaces/a%2Fb/recipes");
        QTest::newRow("query and fragment") << "w?x=1#y" << QByteArray("/workspaces/w%3Fx%3D1%23y/recipes");
        // The percent sign must itself be escaped, since a bare one would start an escape
        // sequence.
        QTest::newRow("percent") << "100%" << QByteArray("/workspaces/100%25/recipes");
    }
    void identifiersInPaths() {
        QFETCH(QString, workspace);
        QFETCH(QByteArray, listPath);
        FakeAccountServer server(token);
        FakeTeamRecipes routes(server);
        // The entry is stored under the plain workspace name, so listing it also shows that the
        // escaped path decodes back to that name.
        routes.recipes(workspace).append(QJsonObject{{"id", "../x"}, {"name", "N"}, {"description", "D"}, {"prompt", "P"},
                                                     {"addedBy", QJsonObject{{"email", "e"}, {"name", "n"}}},
                                                     {"canDelete", false}});
        const std::vector<Recipe> listed = doduvadiv::waitFor(Recipes::team(workspace, token));
        QCOMPARE(server.last().rawPath, listPath);
        QCOMPARE(listed.size(), size_t(1));
        QVERIFY(!listed[0].canDelete);
        // "../x" is allowed because its slash is escaped, giving "..%2Fx" as a single segment.
        // deleteTeam gets only the ids, so the false canDelete does not hold the request back.
        doduvadiv::waitFor(Recipes::deleteTeam("../x", workspace, token));
        QCOMPARE(server.last().rawPath, listPath + "/..%2Fx/delete");
        QVERIFY(routes.recipes(workspace).isEmpty());
    }

    // ".." alone would name the parent folder: refused before anything is sent.
    void dotDotIsRefused() {
        FakeAccountServer server(token);
        FakeTeamRecipes routes(server);
        // The first call has the bad id as workspace, the second as recipe. The kind of error is
        // left open; the empty request list below shows that it arose before sending.
        QVERIFY(failure([] { doduvadiv::waitFor(Recipes::team("..", token)); }) != "ok");
        QVERIFY(failure([] { doduvadiv::waitFor(Recipes::deleteTeam("..", "w1", token)); }) != "ok");
        QVERIFY(server.requests().isEmpty());
    }

    void failuresPassThrough_data() {
        QTest::addColumn<ScriptedResponse>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("403 with a message")
            << FakeAccountServer::refusal(403, "Only admins can share recipes")
            << R"(http 403 {"error":{"message":"Only admins can share recipes"}})";
        QTest::newRow("HTML 500") << ScriptedResponse::text("<html><body>Bad gateway</body></html>", 500, "text/html")
                                  << "http 500 <html><body>Bad gateway</body></html>";
    }
    void failuresPassThrough() {
        QFETCH(ScriptedResponse, reply);
        QFETCH(QString, expected);
        FakeAccountServer server(token);
        FakeTeamRecipes routes(server);
        // Listing and sharing use one path with different methods, so both are scripted. The
        // scripted reply has to win over the routes added above for the expected text to appear.
        for (const char *method : {"GET", "POST"})
            server.script(method, "workspaces/w1/recipes", reply);
        server.script("POST", "workspaces/w1/recipes/r1/delete", reply);
        QCOMPARE(failure([] { doduvadiv::waitFor(Recipes::team("w1", token)); }), expected);
        QCOMPARE(failure([] { doduvadiv::waitFor(Recipes::shareWithTeam(recipe("R"), std::nullopt, "w1", token)); }), expected);
        QCOMPARE(failure([] { doduvadiv::waitFor(Recipes::deleteTeam("r1", "w1", token)); }), expected);
    }

    void signedOut() {
        FakeAccountServer server(token);
        FakeTeamRecipes routes(server);
        // A plain try instead of failure(), since isSignedOut needs the exception itself. Without
        // the QFAIL a call that succeeded would pass unnoticed.
        try {
            doduvadiv::waitFor(Recipes::team("w1", "stale-token"));
            QFAIL("no error");
        } catch (const APIError &e) {
            QCOMPARE(e.status(), 401);
            QVERIFY(AccountClient::isSignedOut(e));
        }
    }

    // One bad entry fails the whole list.
    void strictDecoding_data() {
        QTest::addColumn<QByteArray>("body");
        // The rows cut or swap pieces of this entry. replace() changes nothing when the piece is
        // not found, so edits here must be repeated in the rows, or they would send a valid body.
        const QByteArray good = R"({"id":"r1","name":"N","description":"D","prompt":"P","addedBy":{"email":"e","name":"n"},"canDelete":true})";
        // A good entry comes first, so a decoder that merely skipped the bad one would return a
        // recipe and fail the row.
        QTest::newRow("without addedBy") << "{\"recipes\":[" + good + "," + QByteArray(good).replace(R"(,"addedBy":{"email":"e","name":"n"})", "") + "]}";
        QTest::newRow("addedBy a text") << "{\"recipes\":[" + QByteArray(good).replace(R"({"email":"e","name":"n"})", "\"Ann\"") + "]}";
        QTest::newRow("canDelete missing") << "{\"recipes\":[" + QByteArray(good).replace(R"(,"canDelete":true)", "") + "]}";
        // Neither null nor a missing key counts as an empty list.
        QTest::newRow("recipes null") << QByteArray(R"({"recipes":null})");
        QTest::newRow("no recipes key") << QByteArray("{}");
        QTest::newRow("a list, not an object") << "[" + good + "]";
        // Bad bytes stand both inside the name and after the closing brace, where a lone \xc3
        // begins a sequence that never ends.
        QTest::newRow("invalid UTF-8") << "{\"recipes\":[" + QByteArray(good).replace("\"N\"", "\"\xff\xfe\"") + "]}\xc3";
    }
    void strictDecoding() {
        QFETCH(QByteArray, body);
        FakeAccountServer server(token);
        // The script alone answers here; no recipe routes are installed.
        server.script("GET", "workspaces/w1/recipes", ScriptedResponse::json(body));
        QCOMPARE(failure([] { doduvadiv::waitFor(Recipes::team("w1", token)); }), QStringLiteral("decode"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTeamRecipes)
#include "tst_teamrecipes.moc"
