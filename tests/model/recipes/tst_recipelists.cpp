// The recipe lists of a real app model as rows, the grids' filters over them,
// the texts every screen shows, saving from the editor, and running a recipe
// in a fresh Ask conversation. Team recipes against the loopback account server.
#include "model/recipes/RecipeActions.h"
#include "model/recipes/RecipeFilterModel.h"
#include "model/recipes/RecipeListModel.h"
#include "support/TestMain.h"

#include "model/accounts/AccountsFixture.h"
#include "model/team/TeamModelRig.h"

#include "learning/RecipeStore.h"
#include "learning/Recipes.h"
#include "support/FakeTeamRecipes.h"

#include <QAbstractItemModelTester>
#include <QConcatenateTablesProxyModel>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

namespace tst_recipelists {

using Rig = test::TeamModelRig;
using Company = CustomerCalls::Company;
using Tab = RecipeFilterModel::Tab;
using Section = RecipeFilterModel::Section;

// Filled by position, so the order of the fields in Recipe matters here. Category and description
// are the same for every recipe made this way, and the filter tests rely on that: their searches
// can tell these recipes apart by name or prompt alone.
Recipe recipe(const QString &id, const QString &name, Recipe::Origin origin = Recipe::Origin::Mine,
              const QString &prompt = QStringLiteral("Summarise my week")) {
    return Recipe{id, name, QStringLiteral("What it does"), prompt, QStringLiteral("star"),
                  Recipe::Category::Week, origin, std::nullopt, true};
}
// A recipe as the fake server sends it. The name of the person who added it is empty on purpose,
// which makes the app show the email as the author.
QJsonObject served(const QString &id, const QString &name) {
    return {{"id", id}, {"name", name}, {"description", "d"}, {"prompt", "p"},
            {"addedBy", QJsonObject{{"email", "ann@example.com"}, {"name", ""}}}, {"canDelete", true}};
}
// Lists are compared by id and in order, so a wrong place fails a test as surely as a missing
// recipe.
QStringList ids(const std::vector<Recipe> &recipes) {
    QStringList out;
    for (const Recipe &r : recipes)
        out << r.id;
    return out;
}
// Reads through the item model interface, so it serves the plain lists and the filtered grids
// alike.
QStringList ids(const QAbstractItemModel &rows) {
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out << rows.index(i, 0).data(RecipeListModel::IdRole).toString();
    return out;
}
// Meeting ids carry the domain, "acme.com-0" for instance, so a test can tell from an id which
// company it came from. No name is set; the "Acme" seen in the results comes from the domain.
Company company(const QString &domain, int meetings) {
    Company c;
    c.domain = domain;
    for (int i = 0; i < meetings; ++i)
        c.meetingIDs << QStringLiteral("%1-%2").arg(domain).arg(i);
    return c;
}

// Recipe actions of their own over the model's neighbours: the model's
// background team loads never touch them.
std::unique_ptr<RecipeActions> actionsOf(AppModel &model, const Rig &rig, const QString &folder) {
    // Holds plain pointers into the model and the rig, so both must outlive the result. The folder
    // is where its own recipes are saved, and saveFailuresAndPlaces passes one that can't be used.
    return std::make_unique<RecipeActions>(RecipeActions::Neighbours{.workspace = {.folder = folder, .settings = model.settings()}, .account = model.account(), .teams = model.teams(), .accounts = model.accounts(), .mainWindow = rig.recorder.get()});
}

class TestRecipeLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only a built-in recipe known by id shows the translatable texts.
    void texts_data() {
        // The origin goes through the table as a number and is cast back in the test.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("origin");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("blurb");
        const int builtIn = int(Recipe::Origin::BuiltIn);
        QTest::newRow("recap-week") << "recap-week" << builtIn << "Recap my week"
                                    << "The week's meetings in a few bullets: decisions, open questions and what's next.";
        QTest::newRow("suggest-topics") << "suggest-topics" << builtIn << "Suggest topics for my next 1:1"
                                        << "What to raise next time, from what came up and what's still open.";
        QTest::newRow("customer-health")
            << "customer-health" << builtIn << "Customer health check"
            << "How things stand with a customer: sentiment, open issues and what they're waiting on.";
        QTest::newRow("weekly-update") << "weekly-update" << builtIn << "Write my weekly update"
                                       << "A status update for your manager or team, from this week's meetings.";
        // From here on the rows miss one of the two conditions, the origin or a known id, and must
        // show what the recipe itself stores.
        QTest::newRow("own with a built-in id") << "recap-week" << int(Recipe::Origin::Mine) << "Stored" << "Stored text";
        QTest::newRow("team with a built-in id") << "coach-me" << int(Recipe::Origin::Team) << "Stored" << "Stored text";
        QTest::newRow("built in, unknown id") << "later-one" << builtIn << "Stored" << "Stored text";
    }
    void texts() {
        QFETCH(QString, id);
        QFETCH(int, origin);
        QFETCH(QString, title);
        QFETCH(QString, blurb);
        // The stored texts differ from the built-in ones, so the result tells which of the two was
        // used.
        Recipe r = recipe(id, QStringLiteral("Stored"), Recipe::Origin(origin));
        r.description = QStringLiteral("Stored text");
        QCOMPARE(r.title(), title);
        QCOMPARE(r.blurb(), blurb);
    }

    // The library stores the same English texts the table translates.
    void libraryAndCategoryTexts() {
        // The filter rows expect the same number, so a recipe added to the library changes both
        // places.
        QCOMPARE(Recipes::library().size(), size_t(11));
        for (const Recipe &r : Recipes::library()) {
            // Ties the two copies of each text together: a change to one without the other fails
            // here.
            QCOMPARE(r.title(), r.name);
            QCOMPARE(r.blurb(), r.description);
        }
        QStringList titles;
        for (Recipe::Category c : allCategories)
            titles << title(c);
        // Checks the order of the categories as well as their names.
        QCOMPARE(titles, (QStringList{"Across your week", "Customers", "Sales", "Product", "Coaching", "Writing"}));
    }

    void runRequest_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("withCompany");
        QTest::addColumn<int>("companies"); // of 2 meetings each
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("promptHas");
        QTest::addColumn<int>("count");
        // Five companies with meetings are on offer, yet a recipe about the week attaches none of
        // them; its prompt names the last 7 days instead.
        QTest::newRow("week: no meetings") << "recap-week" << false << 5 << "Recap my week" << "last 7 days" << 0;
        // 30 companies with 2 meetings each make 60, of which 40 are attached.
        QTest::newRow("customers across 30 companies: the first 40")
            << "customer-health" << false << 30 << "Customer health check"
            << "health check on the customers in my meetings" << 40;
        // Below the limit everything goes along: 3 companies with 2 meetings make 6.
        QTest::newRow("sales across 3") << "pipeline-prep" << false << 3 << "Pipeline prep" << "pipeline review" << 6;
        // The category decides here: the same three companies add nothing to a coaching recipe.
        QTest::newRow("coaching across: none") << "coach-me" << false << 3 << "Coach me" << "executive coach" << 0;
        // With a company chosen, its name is added to the title and takes the place of {company}
        // in the prompt, and its own 2 meetings are attached rather than the 6 of the others.
        QTest::newRow("one company fills the placeholder")
            << "call-prep" << true << 3 << "Prep for my next customer call · Acme" << "next call with Acme:" << 2;
        // A prompt without the placeholder gets a closing sentence about the company instead. The
        // meetings are attached even though the same recipe has none when run without a company.
        QTest::newRow("one company without a placeholder")
            << "recap-week" << true << 3 << "Recap my week · Acme" << "\n\nFocus on my meetings with Acme." << 2;
    }
    void runRequest() {
        QFETCH(QString, id);
        QFETCH(bool, withCompany);
        QFETCH(int, companies);
        QFETCH(QString, display);
        QFETCH(QString, promptHas);
        QFETCH(int, count);
        std::vector<Company> all;
        for (int i = 0; i < companies; ++i)
            all.push_back(company(QStringLiteral("c%1.com").arg(i), 2));
        // Not one of the companies in the list, so an id starting with acme.com can only have come
        // from the chosen company.
        const Company acme = company(QStringLiteral("acme.com"), 2);
        const std::vector<Recipe> found = Recipes::named({id});
        QCOMPARE(found.size(), size_t(1));
        // A null company means the run goes across the whole list.
        const auto request = RecipeActions::runRequest(found.front(), withCompany ? &acme : nullptr, all);
        QCOMPARE(request.display, display);
        QVERIFY2(request.prompt.contains(promptHas), qPrintable(request.prompt));
        // Holds for runs without a company too: the bare placeholder must not reach the model.
        QVERIFY(!request.prompt.contains("{company}"));
        QCOMPARE(int(request.contextIDs.size()), count);
        if (withCompany)
            QCOMPARE(request.contextIDs.first(), "acme.com-0");
    }

    // Run for real: the step is marked, the old conversation filed, the
    // window shown on Ask, and the chat shows the title as the question.
    void runRecipe() {
        Rig rig(false, false);
        rig.configureProvider();
        auto model = rig.build();
        model->meetings()->setMeetings(test::accounts::fourCompanies(rig.clock->now()));
        AskChat *chat = model->askChat();
        // An earlier question, so that there is a conversation to be filed when the recipe starts
        // a new one.
        chat->setChat(
            {ChatLine(JSON::newUUID(), ChatLine::Role::User, "Earlier question", rig.clock->now(), std::nullopt)});
        // Counted after setChat, so that the difference below is the work of runRecipe alone.
        const size_t filed = chat->pastChats().size();
        QSignalSpy wanted(chat, &AskChat::askWanted);
        QVERIFY(!model->settings()->firstRunDone("recipe"));

        model->recipes()->runRecipe(Recipes::named({"product-feedback"}).front());
        QVERIFY(model->settings()->firstRunDone("recipe"));
        QCOMPARE(chat->pastChats().size(), filed + 1);
        QCOMPARE(wanted.count(), 1);
        QVERIFY(rig.recorder->calls.contains("main.show -"));
        QVERIFY(!chat->chat().empty());
        // The first line is the recipe's title, not the long prompt, and the earlier question is
        // no longer in this conversation.
        QCOMPARE(chat->chat().front().text, "Gather product feedback");
        QVERIFY(!chat->chatScope());
        // Lets the answer finish before the model and the rig are torn down.
        QVERIFY(QTest::qWaitFor([&] { return !chat->chatting(); }, 20000));
    }

    // The item models follow the lists row by row; every change leaves the
    // rows equal to the list.
    void rowsFollowTheTeamList() {
        Rig rig;
        test::FakeTeamRecipes recipes(rig.server);
        // Put on the server before the model is built, as the model loads the team's recipes on
        // its own at the start.
        recipes.recipes(rig.alpha) = {served("t1", "apple"), served("t2", "cherry")};
        auto model = rig.build();
        // The team is known once the model's own first load is in.
        QTRY_COMPARE_WITH_TIMEOUT(model->recipes()->teamRecipes().size(), size_t(2), 20000);
        const auto own = actionsOf(*model, rig, rig.env.path(""));
        RecipeActions *actions = own.get();
        // These actions share nothing of the model's loaded list, so they load their own and the
        // test waits for it.
        doduvadiv::waitFor(actions->loadTeamRecipes());
        QCOMPARE(actions->teamRecipes().size(), size_t(2));
        RecipeListModel rows(actions, RecipeActions::List::Team);
        // Watches the signals of the model from here on and reports a broken item model rule, such
        // as a row change that wasn't announced, as a test failure.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        QCOMPARE(ids(rows), ids(actions->teamRecipes()));

        // Into a sorted list: one row where its name goes.
        QCOMPARE(doduvadiv::waitFor(actions->shareRecipe(recipe("m1", "Banana"))), std::nullopt);
        QCOMPARE(inserted.count(), 1);
        // Argument 1 of rowsInserted is the first new row. "Banana" belongs between "apple" and
        // "cherry", so it is row 1; an order that minded case would have put it at 0.
        QCOMPARE(inserted.first().at(1).toInt(), 1);
        // A reset would make the views drop their selection and scroll position, so a single new
        // row must arrive as an insertion.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(ids(rows), ids(actions->teamRecipes()));
        QCOMPARE(rows.index(1, 0).data().toString(), "Banana");
        QCOMPARE(RecipeListModel::recipeAt(rows.index(1, 0)).author, std::optional<QString>("Ann Berg"));
        // The served recipe has an empty name for its author, so the email stands in for it.
        QCOMPARE(RecipeListModel::recipeAt(rows.index(0, 0)).author, std::optional<QString>("ann@example.com"));

        // An update replaces its row: out, then in at its new place.
        Recipe apple = actions->teamRecipes().front();
        // The recipe keeps its server id, which makes the share an update. Renamed to "date" it
        // moves behind "Banana" and "cherry", from row 0 to row 2.
        apple.name = QStringLiteral("date");
        QCOMPARE(doduvadiv::waitFor(actions->shareRecipe(apple)), std::nullopt);
        QCOMPARE(ids(rows), ids(actions->teamRecipes()));
        QCOMPARE(rows.index(2, 0).data().toString(), "date");

        // The update has already taken out a row, so the deletion is counted from here.
        const int removedBefore = int(removed.count());
        QCOMPARE(doduvadiv::waitFor(actions->deleteRecipe(actions->teamRecipes().front())), std::nullopt);
        QCOMPARE(removed.count(), removedBefore + 1);
        QCOMPARE(ids(rows), ids(actions->teamRecipes()));

        // A list in the server's order, not by name: sorted whole after a share.
        recipes.recipes(rig.alpha) = {served("t8", "zebra"), served("t9", "Apple")};
        doduvadiv::waitFor(actions->loadTeamRecipes());
        // Loading keeps the order of the server; nothing is sorted yet.
        QCOMPARE(ids(rows), (QStringList{"t8", "t9"}));
        QCOMPARE(doduvadiv::waitFor(actions->shareRecipe(recipe("m2", "mango"))), std::nullopt);
        // In a list that isn't sorted there is no right place for one more name, so the whole is
        // put in order: Apple, mango, zebra.
        QCOMPARE(rows.rowCount(), 3);
        QCOMPARE(rows.index(0, 0).data().toString(), "Apple");
        QCOMPARE(rows.index(2, 0).data().toString(), "zebra");
        QCOMPARE(ids(rows), ids(actions->teamRecipes()));
    }

    // The editor's save: locally, shared first, or a team update only.
    void savingFromTheEditor_data() {
        // "stored" lists the ids expected on this device, "teamCount" the size of the team list
        // afterwards.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("origin");
        QTest::addColumn<bool>("share");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("teamCount");
        const int mine = int(Recipe::Origin::Mine), team = int(Recipe::Origin::Team);
        const QString noTeam = "Open a team workspace to share recipes.";
        QTest::newRow("own, kept here") << true << mine << false << "" << QStringList{"r1"} << 1;
        // The team list grows from 1 to 2, and the recipe is kept here under its own id as well.
        QTest::newRow("own, shared then kept") << true << mine << true << "" << QStringList{"r1"} << 2;
        // Sharing goes first, so a refusal leaves neither a local copy nor a team recipe behind.
        QTest::newRow("own, share refused: nothing kept") << false << mine << true << noTeam << QStringList{} << 0;
        QTest::newRow("own, signed out, not shared") << false << mine << false << "" << QStringList{"r1"} << 0;
        // The id is the one on the server, so the team list stays at 1 and the entry there takes
        // the new name.
        QTest::newRow("team update: never kept here") << true << team << false << "" << QStringList{} << 1;
        QTest::newRow("team, signed out") << false << team << false << noTeam << QStringList{} << 0;
    }
    void savingFromTheEditor() {
        QFETCH(bool, signedIn);
        QFETCH(int, origin);
        QFETCH(bool, share);
        QFETCH(QString, problem);
        QFETCH(QStringList, stored);
        QFETCH(int, teamCount);
        Rig rig(signedIn);
        test::FakeTeamRecipes recipes(rig.server);
        if (signedIn)
            recipes.recipes(rig.alpha) = {served("t1", "apple")};
        auto model = rig.build();
        RecipeActions *actions = model->recipes();
        // Waits for the model's own first load, so that it can't arrive later and disturb the
        // counts. Signed out, there is nothing to wait for.
        if (signedIn)
            QTRY_COMPARE_WITH_TIMEOUT(actions->teamRecipes().size(), size_t(1), 20000);
        // A team recipe gets the id of the served one, which turns the save into an update of it.
        Recipe edited = recipe(origin == int(Recipe::Origin::Team) ? "t1" : "r1", "Edited",
                               Recipe::Origin(origin));
        const std::optional<QString> answer = doduvadiv::waitFor(actions->saveFromEditor(edited, share));
        // No answer means no problem and is compared as an empty text.
        QCOMPARE(answer.value_or(QString()), problem);
        // A new store reads the file again, so this checks what was written to disk; the next line
        // checks the list in memory.
        QCOMPARE(ids(RecipeStore(rig.env.path("recipes.json")).all()), stored);
        QCOMPARE(ids(actions->myRecipes()), stored);
        QCOMPARE(int(actions->teamRecipes().size()), teamCount);
        if (origin == int(Recipe::Origin::Team) && signedIn)
            QCOMPARE(actions->teamRecipes().front().name, "Edited");
    }

    // A save that cannot be written says why; an edit keeps its place in the file.
    void saveFailuresAndPlaces() {
        Rig rig(false, false);
        auto model = rig.build();
        RecipeActions *actions = model->recipes();
        // Built while the list is still empty, so the rows seen below have come in through the
        // saves.
        RecipeListModel rows(actions, RecipeActions::List::Mine);
        QCOMPARE(actions->saveRecipe(recipe("a", "First")), std::nullopt);
        QCOMPARE(actions->saveRecipe(recipe("b", "Second")), std::nullopt);
        QCOMPARE(actions->saveRecipe(recipe("a", "First, edited")), std::nullopt);
        QCOMPARE(ids(rows), (QStringList{"a", "b"}));
        QCOMPARE(rows.index(0, 0).data().toString(), "First, edited");

        // A plain file sits where the folder should be, so nothing can be written beneath it.
        // Unlike a change of permissions, this also works for a user with full rights.
        rig.env.writeFile("blocker", "a file where the folder would be");
        const auto blocked = actionsOf(*model, rig, rig.env.path("blocker"));
        const std::optional<QString> failed = blocked->saveRecipe(recipe("c", "Third"));
        QVERIFY(failed);
        // The opening text is 26 characters long. A size above 27 makes sure that a reason follows
        // it.
        QVERIFY2(failed->startsWith("Couldn't save the recipe: ") && failed->size() > 27, qPrintable(*failed));
        // The recipe must not stay in the list when it couldn't be written, or it would seem saved
        // until the next start.
        QVERIFY(blocked->myRecipes().empty());
    }

    // Which grid shows what, by tab, category and search.
    void filters_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("own");
        // Two texts in one column: the first id expected and the number of rows. With "0" the id
        // isn't looked at.
        QTest::addColumn<QStringList>("library"); // first and count as "id/count"
        const int discover = int(Tab::Discover), mine = int(Tab::Mine), team = int(Tab::Team);
        QTest::newRow("library, all") << discover << "" << "" << QStringList{"m1", "m2", "t1"}
                                      << QStringList{"recap-week", "11"};
        // The three own and team recipes belong to another category, so choosing sales empties
        // their grid.
        QTest::newRow("library, sales: no own grid, two built in")
            << discover << "sales" << "" << QStringList{} << QStringList{"revenue-review", "2"};
        // Blanks around a search don't count, so one made of spaces and a tab is the same as no
        // search.
        QTest::newRow("search of spaces shows everything")
            << discover << "" << " \t " << QStringList{"m1", "m2", "t1"} << QStringList{"recap-week", "11"};
        // The word stands in the prompt of m2 and not in its name or description. Blanks are cut
        // off and case is ignored.
        QTest::newRow("found only in a prompt, any case")
            << discover << "" << "  QUARTERLY " << QStringList{"m2"} << QStringList{"", "0"};
        QTest::newRow("search and category") << discover << "customers" << "company" << QStringList{}
                                             << QStringList{"customer-health", "2"};
        // Outside the library tab the category has no say: m1 and m2 aren't writing recipes and
        // are still shown.
        QTest::newRow("mine ignores the category") << mine << "writing" << "" << QStringList{"m1", "m2"}
                                                   << QStringList{"", "0"};
        QTest::newRow("team") << team << "" << "" << QStringList{"t1"} << QStringList{"", "0"};
        QTest::newRow("team, no match") << team << "" << "zzz" << QStringList{} << QStringList{"", "0"};
    }
    void filters() {
        QFETCH(int, tab);
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(QStringList, own);
        QFETCH(QStringList, library);
        // Built from fixed lists, so the filters are tested without an app model or an account.
        RecipeListModel mine({recipe("m1", "Budget digest"),
                              recipe("m2", "Board notes", Recipe::Origin::Mine, "The quarterly numbers")});
        RecipeListModel team({recipe("t1", "Standup", Recipe::Origin::Team)});
        RecipeListModel builtIn(Recipes::library());
        QConcatenateTablesProxyModel all;
        // The order in which the lists are added is the order of the rows: own recipes, team
        // recipes, library. The expected ids m1, m2, t1 depend on it.
        all.addSourceModel(&mine);
        all.addSourceModel(&team);
        all.addSourceModel(&builtIn);
        // Two views of the same rows, one for own and team recipes, the other for the built-in
        // ones.
        RecipeFilterModel ownGrid(&all, Section::Own), libraryGrid(&all, Section::Library);
        for (RecipeFilterModel *grid : {&ownGrid, &libraryGrid}) {
            // Both grids get the same tab, category and search, as they would on one screen; the
            // section alone makes the difference. An empty category text stands for no category.
            grid->setTab(Tab(tab));
            grid->setCategory(categoryFrom(category));
            grid->setSearch(search);
        }
        QCOMPARE(ids(ownGrid), own);
        QCOMPARE(libraryGrid.rowCount(), library[1].toInt());
        // An empty grid has no first id to compare.
        if (libraryGrid.rowCount())
            QCOMPARE(ids(libraryGrid).first(), library[0]);
        // Naming the category helps while recipes of several are mixed, so the library grid stops
        // doing so once one is chosen.
        QCOMPARE(libraryGrid.showsCategory(), category.isEmpty());
        QVERIFY(!ownGrid.showsCategory());
    }

    void storedTab_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("tab");
        QTest::newRow("discover") << "discover" << int(Tab::Discover);
        QTest::newRow("mine") << "mine" << int(Tab::Mine);
        QTest::newRow("team") << "team" << int(Tab::Team);
        // The stored word is matched with its case, so "Team" isn't the team tab. Like an empty
        // value it falls back to Discover.
        QTest::newRow("junk") << "Team" << int(Tab::Discover);
        QTest::newRow("empty") << "" << int(Tab::Discover);
    }
    void storedTab() {
        QFETCH(QString, raw);
        QFETCH(int, tab);
        QCOMPARE(int(RecipeFilterModel::tabFrom(raw)), tab);
    }
};

} // namespace tst_recipelists

using tst_recipelists::TestRecipeLists;
DODUVADIV_TEST_GUILESS_MAIN(TestRecipeLists)
#include "tst_recipelists.moc"
