// The user's own and the team's recipes on a real app model, against the
// loopback account server's recipe routes.
#include "support/TestMain.h"
#include "model/team/TeamModelRig.h"

#include "learning/RecipeStore.h"
#include "learning/Recipes.h"
#include "support/FakeTeamRecipes.h"

using namespace doduvadiv;

namespace tst_recipeactions {

using Rig = test::TeamModelRig;

Recipe mine(const QString &id, const QString &name) {
    Recipe r;
    r.id = id;
    r.name = name;
    r.description = QStringLiteral("What it does");
    r.prompt = QStringLiteral("Summarise my week");
    r.symbol = QStringLiteral("star");
    r.origin = Recipe::Origin::Mine;
    return r;
}
QJsonObject served(const QString &id, const QString &name) {
    return {{"id", id}, {"name", name}, {"description", "d"}, {"prompt", "p"},
            {"addedBy", QJsonObject{{"email", "ann@example.com"}, {"name", "Ann Berg"}}}, {"canDelete", true}};
}
QStringList names(const std::vector<Recipe> &recipes) {
    QStringList out;
    for (const Recipe &r : recipes)
        out << r.name;
    return out;
}
qsizetype recipeCalls(const Rig &rig) {
    qsizetype n = 0;
    for (const AccountRequest &r : rig.server.requests())
        n += r.segments.size() >= 3 && r.segments[2] == "recipes" ? 1 : 0;
    return n;
}

class TestRecipeActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The inbox refresh loads them, in the server's order.
    void theTeamsRecipesComeWithTheInbox() {
        Rig rig;
        test::FakeTeamRecipes recipes(rig.server);
        recipes.recipes(rig.alpha) = {served("t2", "zebra"), served("t1", "Apple")};
        auto model = rig.build();
        QTRY_COMPARE(model->recipes()->teamRecipes().size(), size_t(2)); // the start-up's first refresh
        QCOMPARE(names(model->recipes()->teamRecipes()), (QStringList{"zebra", "Apple"}));
        const Recipe &first = model->recipes()->teamRecipes().front();
        QCOMPARE(first.origin, Recipe::Origin::Team);
        QCOMPARE(first.author, std::optional<QString>("Ann Berg"));

        // A failed load keeps the list; signed out, it empties.
        rig.server.script("GET", "workspaces/" + rig.alpha + "/recipes", test::FakeAccountServer::refusal(500, "down"));
        doduvadiv::waitFor(model->recipes()->loadTeamRecipes());
        QCOMPARE(model->recipes()->teamRecipes().size(), size_t(2));
        model->account()->signOut(false);
        doduvadiv::waitFor(model->recipes()->loadTeamRecipes());
        QVERIFY(model->recipes()->teamRecipes().empty());
    }

    void sharingAddsInNameOrderAndUpdatesById() {
        Rig rig;
        test::FakeTeamRecipes recipes(rig.server);
        recipes.recipes(rig.alpha) = {served("t1", "cherry"), served("t2", "apple")};
        auto model = rig.build();
        RecipeActions *actions = model->recipes();
        QTRY_COMPARE(actions->teamRecipes().size(), size_t(2)); // the start-up's first refresh
        const std::optional<QString> shared = doduvadiv::waitFor(actions->shareRecipe(mine("m1", "Banana")));
        QVERIFY2(!shared, qPrintable(shared.value_or(QString())));
        QCOMPARE(names(actions->teamRecipes()), (QStringList{"apple", "Banana", "cherry"}));
        // A team recipe is sent with its id and replaces its old entry once.
        Recipe team = actions->teamRecipes()[0];
        team.name = QStringLiteral("avocado");
        QCOMPARE(doduvadiv::waitFor(actions->shareRecipe(team)), std::nullopt);
        QCOMPARE(names(actions->teamRecipes()), (QStringList{"avocado", "Banana", "cherry"}));
        QCOMPARE(recipes.recipes(rig.alpha).size(), 3);
        // The user's own copy is not touched by sharing it.
        QVERIFY(actions->myRecipes().empty());
        // A refusal is the server's text, the list unchanged.
        Recipe gone = team;
        gone.id = QStringLiteral("t9");
        QCOMPARE(doduvadiv::waitFor(actions->shareRecipe(gone)), std::optional<QString>("No such recipe"));
        QCOMPARE(actions->teamRecipes().size(), size_t(3));
    }

    void sharingNeedsATeam_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("withTeam");
        QTest::newRow("signed out") << false << true;
        QTest::newRow("no team") << true << false;
    }
    void sharingNeedsATeam() {
        QFETCH(bool, signedIn);
        QFETCH(bool, withTeam);
        Rig rig(signedIn, withTeam);
        auto model = rig.build();
        QCOMPARE(doduvadiv::waitFor(model->recipes()->shareRecipe(mine("m1", "Week"))),
                 std::optional<QString>("Open a team workspace to share recipes."));
        QCOMPARE(recipeCalls(rig), 0);
    }

    void deletingByOrigin() {
        Rig rig;
        test::FakeTeamRecipes recipes(rig.server);
        recipes.recipes(rig.alpha) = {served("t1", "apple"), served("t2", "pear")};
        RecipeStore(rig.env.path("recipes.json")).save(mine("m1", "Mine one"));
        RecipeStore(rig.env.path("recipes.json")).save(mine("m2", "Mine two"));
        auto model = rig.build();
        RecipeActions *actions = model->recipes();
        QCOMPARE(names(actions->myRecipes()), (QStringList{"Mine one", "Mine two"}));
        QTRY_COMPARE(actions->teamRecipes().size(), size_t(2)); // the start-up's first refresh
        QTest::qWait(50); // that refresh's last step ends
        const qsizetype before = recipeCalls(rig);

        // Built in: nothing, no call.
        QVERIFY(!Recipes::library().empty());
        QCOMPARE(doduvadiv::waitFor(actions->deleteRecipe(Recipes::library().front())), std::nullopt);
        // Own: gone from the file and the list, no call.
        QCOMPARE(doduvadiv::waitFor(actions->deleteRecipe(mine("m1", "Mine one"))), std::nullopt);
        QCOMPARE(names(actions->myRecipes()), (QStringList{"Mine two"}));
        QCOMPARE(RecipeStore(rig.env.path("recipes.json")).all().size(), size_t(1));
        QCOMPARE(recipeCalls(rig), before);
        // Team: removed on the server and from the list.
        QCOMPARE(doduvadiv::waitFor(actions->deleteRecipe(actions->teamRecipes()[0])), std::nullopt);
        QCOMPARE(names(actions->teamRecipes()), (QStringList{"pear"}));
        QCOMPARE(recipeCalls(rig), before + 1);
        QCOMPARE(recipes.recipes(rig.alpha).size(), 1);
        // An unknown one: the server's text, the list kept.
        Recipe unknown = actions->teamRecipes()[0];
        unknown.id = QStringLiteral("t9");
        QCOMPARE(doduvadiv::waitFor(actions->deleteRecipe(unknown)), std::optional<QString>("No such recipe"));
        QCOMPARE(actions->teamRecipes().size(), size_t(1));
    }
};

} // namespace tst_recipeactions

using tst_recipeactions::TestRecipeActions;
DODUVADIV_TEST_GUILESS_MAIN(TestRecipeActions)
#include "tst_recipeactions.moc"
