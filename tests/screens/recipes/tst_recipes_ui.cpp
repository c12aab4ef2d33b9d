// The Recipes page, its preview and editor sheets and the recipe chips of the
// Ask start page, offscreen on a real app model signed in to the loopback
// account server: tabs, categories, search, cards, menus and sheets driven
// with QTest input, a picture of each state.
#include "screens/ask/ChatView.h"
#include "screens/recipes/RecipeCard.h"
#include "widgets/LazyRows.h"
#include "widgets/RecipeChips.h"
#include "screens/recipes/RecipeEditor.h"
#include "screens/recipes/RecipePreview.h"
#include "screens/recipes/RecipesView.h"
#include "support/TestMain.h"

#include "model/navigation/MainNavigation.h"
#include "model/recipes/RecipeActions.h"
#include "model/recipes/RecipeListModel.h"
#include "model/team/TeamModelRig.h"

#include "learning/RecipeStore.h"
#include "learning/Recipes.h"
#include "support/FakeTeamRecipes.h"
#include "support/UiShots.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_recipes_ui {

using Tab = RecipesView::Tab;

// The default prompt holds "quarterly", a word that neither the description nor the names used
// here contain, so the search test can match it through the prompt alone. Changing this default
// would empty that test's result.
Recipe own(const QString &id, const QString &name, const QString &prompt = QStringLiteral("Sum up the quarterly numbers")) {
    return Recipe{id, name, QStringLiteral("Numbers for the board"), prompt, QStringLiteral("star"),
                  Recipe::Category::Week, Recipe::Origin::Mine, std::nullopt, true};
}
// One recipe as the account server lists it. The name inside addedBy is what later shows as the
// author, so the default gives the byline "Team · Ann Berg".
QJsonObject served(const QString &id, const QString &name, const QString &adder = "Ann Berg") {
    return {{"id", id}, {"name", name}, {"description", "Shared in the team"}, {"prompt", "What did we ship?"},
            {"addedBy", QJsonObject{{"email", "ann@example.com"}, {"name", adder}}}, {"canDelete", true}};
}
// Reads the recipe behind a row from the grid's model. The checks built on it compare data and
// order, and leave the drawing to the card painting test.
Recipe recipeAt(const LazyRows *grid, int row) { return RecipeListModel::recipeAt(grid->model()->index(row, 0)); }
QStringList titles(const LazyRows *grid) {
    QStringList out;
    for (int i = 0; i < grid->rowCount(); ++i)
        out << recipeAt(grid, i).title();
    return out;
}
// Fills a local menu that is not shown and takes out its texts, with "-" for a separator, so a
// whole menu compares as one list. The recipe is passed in by value of its fields and need not be
// stored anywhere.
QStringList menuTexts(RecipesView &view, const Recipe &recipe) {
    QMenu menu;
    view.fillMenu(&menu, recipe);
    QStringList out;
    for (QAction *a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
// A point on the card away from its view button.
QPoint onCard(const LazyRows *grid, int row) { return grid->rowRect(row).topLeft() + QPoint(30, 30); }

// One rig, server and model serve the whole run, and Qt Test runs the slots in the order they are
// declared, so recipes and chat carry over between tests. Tests that count recipes expect one own
// and one team recipe at their start and put back what they add. The two tests at the end don't:
// one leaves an extra team recipe, the other replaces the model with a signed-out one.
class TestRecipesUi : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TeamModelRig> rig;
    // Members are destroyed in reverse order: the model first, then the fake team recipes, then
    // the rig whose server they were built on. Keep this declaration order.
    std::unique_ptr<test::FakeTeamRecipes> teamRecipes;
    std::unique_ptr<AppModel> model;

    // Builds a new page on the shared model. The page takes its tab and category from the
    // settings, so a test must store those before it calls this. Handling the pending events lets
    // the show and the layout take effect before visibility and row positions are read.
    std::unique_ptr<RecipesView> shown() {
        auto view = std::make_unique<RecipesView>(*model);
        view->resize(1100, 900);
        view->show();
        QApplication::processEvents();
        return view;
    }
    // Sets up everything from nothing, signed in or out. What depends on the old rig goes first,
    // because assigning the new rig destroys the old one together with its server. The team recipe
    // and the recipe file are in place before the model is built.
    void start(bool signedIn) {
        model.reset();
        teamRecipes.reset();
        rig = std::make_unique<test::TeamModelRig>(signedIn);
        teamRecipes = std::make_unique<test::FakeTeamRecipes>(rig->server);
        teamRecipes->recipes(rig->alpha) = {served("t1", "Release notes")};
        RecipeStore(rig->env.path("recipes.json")).save(own("m1", "Board digest"));
        rig->configureProvider();
        model = rig->build();
        // The team list arrives from the server some time after the build, so this waits for its
        // one recipe. Signed out, the wait is skipped. On a timeout the macro returns from this
        // function, and the failure in initTestCase keeps the tests from running.
        if (signedIn)
            QTRY_COMPARE_WITH_TIMEOUT(model->recipes()->teamRecipes().size(), size_t(1), 20000);
    }

private Q_SLOTS:
    // A fixed locale keeps texts and formats the same on each machine, and it is set before the
    // model and the first page exist.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        start(true);
    }
    // Runs before each test and each data row, so a tab or category stored by one doesn't reach
    // the next. Recipes and the chat are not reset here.
    void init() {
        model->settings()->setRecipesTab("discover");
        model->settings()->setRecipesCategory("");
    }

    // A first start: the library with everything, then a category, All, a search and the other tabs.
    void tabsCategoriesAndSearch() {
        auto view = shown();
        QCOMPARE(view->tab(), Tab::Discover);
        QVERIFY(view->segments()[0]->isChecked());
        QVERIFY(view->segments()[2]->isVisible());
        QVERIFY(view->ownTitle()->isVisible());
        // Without a category, Discover lists own recipes before team ones: m1 from the file, then
        // t1 from the server. The built-in ones are in a separate grid.
        QCOMPARE(titles(view->ownGrid()), (QStringList{"Board digest", "Release notes"}));
        QCOMPARE(view->libraryGrid()->rowCount(), 11);
        QCOMPARE(view->pills().size(), 7);
        QVERIFY(view->pills()[0]->isChecked());
        QCOMPARE(RecipeCard::byline(recipeAt(view->libraryGrid(), 0), true), "Across your week · Doduvadiv");
        test::saveShot(view.get(), "recipes-library-light");

        // A category click does three things: it stores the choice, hides the section of own and
        // team recipes, and narrows the library from 11 to 2. The visibility check asks the grid's
        // parent, since that widget is the section. The first pill undoes all of it.
        QTest::mouseClick(view->findChild<QAbstractButton *>("pill-sales"), Qt::LeftButton);
        QCOMPARE(model->settings()->recipesCategory(), "sales");
        QVERIFY(!view->ownGrid()->parentWidget()->isVisible());
        QCOMPARE(titles(view->libraryGrid()), (QStringList{"Weekly revenue review", "Pipeline prep"}));
        test::saveShot(view.get(), "recipes-library-sales");
        QTest::mouseClick(view->pills()[0], Qt::LeftButton);
        QVERIFY(view->ownGrid()->parentWidget()->isVisible());
        QCOMPARE(view->libraryGrid()->rowCount(), 11);

        // Found in a prompt only; a search of nothing leaves the empty state.
        QTest::keyClicks(view->searchField(), "QUARTERLY");
        // The search ignores case: "QUARTERLY" finds "Sum up the quarterly numbers". The team
        // recipe's texts have no such word, so it drops out.
        QCOMPARE(titles(view->ownGrid()), QStringList{"Board digest"});
        // The empty state stands in for the library grid alone: it shows here although the grid
        // above still has a hit.
        QVERIFY(!view->libraryGrid()->isVisible());
        QVERIFY(view->emptyState()->isVisible());
        QCOMPARE(view->emptyState()->findChild<QLabel *>("emptyTitle")->text(), "No recipes match");
        test::saveShot(view.get(), "recipes-search-nothing-built-in");
        view->searchField()->clear();
        QVERIFY(!view->emptyState()->isVisible());

        // The segments are Discover, Mine and Team at 0, 1 and 2. The search field was cleared
        // before, so the lists below are filtered by the tab and nothing else.
        QTest::mouseClick(view->segments()[2], Qt::LeftButton);
        QCOMPARE(model->settings()->recipesTab(), "team");
        QCOMPARE(titles(view->ownGrid()), QStringList{"Release notes"});
        QCOMPARE(RecipeCard::byline(recipeAt(view->ownGrid(), 0), false), "Team · Ann Berg");
        QVERIFY(!view->categoryRow()->isVisible());
        QTest::mouseClick(view->segments()[1], Qt::LeftButton);
        QCOMPARE(titles(view->ownGrid()), QStringList{"Board digest"});
        // In Mine the empty state keeps that tab's own title even when a search emptied the list,
        // where Discover says "No recipes match".
        QTest::keyClicks(view->searchField(), "zzz");
        QVERIFY(view->emptyState()->isVisible());
        QCOMPARE(view->emptyState()->findChild<QLabel *>("emptyTitle")->text(), "No recipes of your own yet");
        test::saveShot(view.get(), "recipes-mine-empty");

        // Tab and category outlive the page; the search does not.
        model->settings()->setRecipesCategory("writing");
        // Mine was stored by the click on its segment above. The new page is built before the
        // assignment destroys the old one, so for a moment both exist on the same model.
        view = shown();
        QCOMPARE(view->tab(), Tab::Mine);
        QVERIFY(view->searchField()->text().isEmpty());
    }

    void storedValues_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("library");
        QTest::addColumn<int>("checkedPill"); // -1 for none
        // An unknown tab falls back to Discover. An unknown category filters nothing, so all 11
        // recipes show, yet it isn't the same as an empty one: no pill is checked, not even the
        // first.
        QTest::newRow("junk tab and category") << "Library" << "finance" << 11 << -1;
        QTest::newRow("coaching") << "discover" << "coaching" << 2 << 5;
    }
    void storedValues() {
        QFETCH(QString, tab);
        QFETCH(QString, category);
        QFETCH(int, library);
        QFETCH(int, checkedPill);
        model->settings()->setRecipesTab(tab);
        model->settings()->setRecipesCategory(category);
        auto view = shown();
        QCOMPARE(view->tab(), Tab::Discover);
        QCOMPARE(view->libraryGrid()->rowCount(), library);
        // Checks each pill, so exactly one may be checked. With -1 the comparison is false for
        // each index, which demands that none is.
        for (int i = 0; i < view->pills().size(); ++i)
            QCOMPARE(view->pills()[i]->isChecked(), i == checkedPill);
        // The own section shows when the stored category matches no pill: -1 gives visible, 5 for
        // coaching gives hidden.
        QCOMPARE(view->ownGrid()->parentWidget()->isVisible(), checkedPill < 0);
    }

    // Each origin gets its own menu; built-in and own ones as listed.
    void menus_data() {
        QTest::addColumn<int>("origin");
        QTest::addColumn<bool>("canDelete");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("built in") << int(Recipe::Origin::BuiltIn) << false
                                  << QStringList{"Run", "View Recipe", "Save a Copy…", "Copy Prompt"};
        // An own recipe offers sharing where the others offer a copy. "Share with Team" depends on
        // being signed in; the signed-out test checks that it goes.
        QTest::newRow("own") << int(Recipe::Origin::Mine) << true
                             << QStringList{"Run", "View Recipe", "Edit…", "Share with Team", "Copy Prompt", "-",
                                            "Delete"};
        QTest::newRow("team, deletable") << int(Recipe::Origin::Team) << true
                                         << QStringList{"Run", "View Recipe", "Edit…", "Save a Copy…", "Copy Prompt",
                                                        "-", "Delete"};
        // Without the right to delete, the separator goes along with "Delete", so the menu doesn't
        // end in a line.
        QTest::newRow("team, not deletable") << int(Recipe::Origin::Team) << false
                                             << QStringList{"Run", "View Recipe", "Edit…", "Save a Copy…",
                                                            "Copy Prompt"};
    }
    void menus() {
        QFETCH(int, origin);
        QFETCH(bool, canDelete);
        QFETCH(QStringList, items);
        auto view = shown();
        // This recipe is in neither the file nor the team. The menu follows from the origin and
        // canDelete of the value passed in, so setting those two covers each row.
        Recipe r = own("x", "Some recipe");
        r.origin = Recipe::Origin(origin);
        r.canDelete = canDelete;
        QCOMPARE(menuTexts(*view, r), items);
    }

    // A click on a card runs it in a fresh Ask conversation.
    // The grid keeps one drawn card shape and puts each recipe on a copy of it:
    // the same pixels as the card drawn in one go.
    void cardOnAKeptFrame_data() {
        QTest::addColumn<bool>("showsCategory");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("plain") << false << 1.0;
        QTest::newRow("with category, hi-dpi") << true << 2.0;
    }
    void cardOnAKeptFrame() {
        QFETCH(bool, showsCategory);
        QFETCH(qreal, dpr);
        const QRect card(0, 0, 320, RecipeCard::height());
        const QPalette palette = QApplication::palette();
        const Recipe recipe = own("r1", "A long recipe name that the card has to cut short at its end");
        // The image is sized in device pixels but painted in card coordinates: at a ratio of 2 the
        // 320 wide card gets 640 pixels. A new QImage holds undefined pixels, so without the
        // transparent fill two equal drawings could compare as different.
        auto blank = [&] {
            QImage image(card.size() * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            return image;
        };
        QImage whole = blank();
        {
            // The painter lives in its own block so that it has ended before the image is copied
            // or compared. The two blocks below do the same.
            QPainter p(&whole);
            RecipeCard::paint(p, card, recipe, showsCategory, false, palette, dpr);
        }
        QImage frame = blank();
        {
            QPainter p(&frame);
            RecipeCard::paintFrame(p, card, false, palette);
        }
        // A deep copy, so painting the content leaves the frame as it was and the check below can
        // tell that something was added.
        QImage parts = frame.copy();
        {
            QPainter p(&parts);
            RecipeCard::paintContent(p, card, recipe, showsCategory, false, palette, dpr);
        }
        QVERIFY(parts != frame); // the recipe's texts and icon are on it
        // Compares pixel by pixel, so anything that paint draws and the frame and content steps
        // don't, or draw in another order with a visible effect, fails here.
        QCOMPARE(parts, whole);
    }

    void clickingACardRunsIt() {
        auto view = shown();
        // The point lies 30 pixels in from the card's top left corner, clear of the view button,
        // which would open the preview instead of running the recipe.
        QTest::mouseClick(view->libraryGrid(), Qt::LeftButton, {}, onCard(view->libraryGrid(), 1));
        QVERIFY(model->settings()->firstRunDone("recipe"));
        QVERIFY(!model->askChat()->chat().empty());
        // The conversation opens with the recipe's title, not with its prompt.
        QCOMPARE(model->askChat()->chat().front().text, "List recent todos");
        // The chat is shared with later tests, so the reply must be over before this one ends.
        QTRY_VERIFY_WITH_TIMEOUT(!model->askChat()->chatting(), 20000);
    }

    // Hover shows the view button; it opens the preview, whose Copy, Escape and Return do what they say.
    void previewFromTheViewButton() {
        auto view = shown();
        LazyRows *grid = view->libraryGrid();
        const QRect card = grid->rowRect(7); // customer health: "{company}"
        // The move comes before the click because the view button belongs to the hovered card. The
        // hovered id also confirms that row 7 is the recipe this test is about.
        QTest::mouseMove(grid, card.center());
        QTRY_COMPARE(grid->hoveredId(), std::optional<QString>("customer-health"));
        test::saveShot(view.get(), "recipes-card-hovered");
        QTest::mouseClick(grid, Qt::LeftButton, {}, RecipeCard::viewButtonRect(card).center());
        QTRY_VERIFY(view->openPreview());
        RecipePreview *sheet = view->openPreview();
        QCOMPARE(sheet->findChild<QLabel *>("previewTitle")->text(), "Customer health check");
        QCOMPARE(sheet->findChild<QLabel *>("previewByline")->text(), "Comes with Doduvadiv");
        // The second sentence is there because the prompt has the "{company}" placeholder.
        // Previews of prompts without one show the first sentence alone.
        QCOMPARE(sheet->findChild<QLabel *>("runNote")->text(),
                 "Runs in Ask on the meetings on this computer. Open an account to run it for that one company.");
        QVERIFY(sheet->promptBox()->toPlainText().contains("{company}"));
        QVERIFY(!sheet->button("Edit…"));
        QVERIFY(sheet->button("Save a Copy…"));
        // Puts other text on the clipboard first, so the comparison below proves that the button
        // wrote to it. What it copies is the library's prompt, with the placeholder left unfilled.
        QApplication::clipboard()->setText("earlier");
        QTest::mouseClick(sheet->findChild<QToolButton *>("copyPrompt"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), Recipes::named({"customer-health"}).front().prompt);
        QVERIFY(sheet->isVisible());
        test::saveShot(sheet, "recipes-preview-light");
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!view->openPreview());

        // Return runs it after closing.
        view->preview(Recipes::library().front());
        QTRY_VERIFY(view->openPreview());
        QTest::keyClick(view->openPreview(), Qt::Key_Return);
        QTRY_VERIFY(!view->openPreview());
        QCOMPARE(model->askChat()->chat().front().text, "Recap my week");
        QTRY_VERIFY_WITH_TIMEOUT(!model->askChat()->chatting(), 20000);
    }

    void previewBylinesAndButtons_data() {
        QTest::addColumn<int>("origin");
        QTest::addColumn<QString>("author"); // "-" for none
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("byline");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("own") << int(Recipe::Origin::Mine) << "-" << "d" << "Yours"
                             << QStringList{"Edit…", "Close", "Run Recipe"};
        QTest::newRow("team with author") << int(Recipe::Origin::Team) << "Ann" << "d" << "Shared by Ann"
                                          << QStringList{"Edit…", "Save a Copy…", "Close", "Run Recipe"};
        QTest::newRow("team, empty author") << int(Recipe::Origin::Team) << "" << "" << "Shared by "
                                            << QStringList{"Edit…", "Save a Copy…", "Close", "Run Recipe"};
        QTest::newRow("team, no author") << int(Recipe::Origin::Team) << "-" << "d" << "Team"
                                         << QStringList{"Edit…", "Save a Copy…", "Close", "Run Recipe"};
    }
    void previewBylinesAndButtons() {
        QFETCH(int, origin);
        QFETCH(QString, author);
        QFETCH(QString, description);
        QFETCH(QString, byline);
        QFETCH(QStringList, buttons);
        auto view = shown();
        Recipe r = own("p", "<b>Plain</b> name", "One line");
        r.origin = Recipe::Origin(origin);
        // No author and an empty author are different cases: none gives the byline "Team", an
        // empty string gives "Shared by " with nothing after it. The "-" in the table stands for
        // none.
        r.author = author == "-" ? std::nullopt : std::optional<QString>(author);
        r.description = description;
        view->preview(r);
        QTRY_VERIFY(view->openPreview());
        RecipePreview *sheet = view->openPreview();
        // Recipe names are typed by people, so the title must be plain text: the "<b>" in this
        // name has to show as characters, not as bold.
        QCOMPARE(sheet->findChild<QLabel *>("previewTitle")->textFormat(), Qt::PlainText);
        QCOMPARE(sheet->findChild<QLabel *>("previewByline")->text(), byline);
        // With an empty description the label isn't created at all, so no empty line is left in
        // the sheet.
        QCOMPARE(bool(sheet->findChild<QLabel *>("previewBlurb")), !description.isEmpty());
        QCOMPARE(sheet->findChild<QLabel *>("runNote")->text(), "Runs in Ask on the meetings on this computer.");
        QStringList shownButtons;
        // Collects the push buttons in child order. The copy button for the prompt is a
        // QToolButton and therefore isn't in the list.
        for (QPushButton *b : sheet->findChildren<QPushButton *>())
            shownButtons << b->text();
        QCOMPARE(shownButtons, buttons);
        // The box is 90 high for a one-line prompt; the long prompt test has the other end, 240.
        QCOMPARE(sheet->promptBox()->height(), 90);
        sheet->reject();
        QTRY_VERIFY(!view->openPreview());
    }

    // A long prompt scrolls inside its box, which stops at 240.
    void longPromptScrolls() {
        auto view = shown();
        // The sentence has 37 characters, so 3000 of them make 111,000, far more than 240 pixels
        // can show.
        Recipe r = own("long", "Long one", QString("Tell me everything about the launch. ").repeated(3000));
        view->preview(r);
        QTRY_VERIFY(view->openPreview());
        QCOMPARE(view->openPreview()->promptBox()->height(), 240);
        view->openPreview()->reject();
        QTRY_VERIFY(!view->openPreview());
    }

    // Save a Copy… from the preview hands over to the editor on an own copy.
    void copyFromThePreviewOpensTheEditor() {
        auto view = shown();
        view->preview(Recipes::named({"coach-me"}).front());
        QTRY_VERIFY(view->openPreview());
        QTest::mouseClick(view->openPreview()->button("Save a Copy…"), Qt::LeftButton);
        QTRY_VERIFY(view->openEditor());
        QTRY_VERIFY(!view->openPreview());
        RecipeEditor *editor = view->openEditor();
        QCOMPARE(editor->titleLabel()->text(), "Edit recipe");
        QCOMPARE(editor->recipe().origin, Recipe::Origin::Mine);
        // The copy gets an id of its own, so it can't be taken for the built-in recipe it came
        // from.
        QVERIFY(editor->recipe().id != "coach-me");
        QCOMPARE(editor->nameField()->text(), "Coach me");
        QVERIFY(editor->shareToggle());
        test::saveShot(editor, "recipes-editor-copy");
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!view->openEditor());
        // The copy existed in the editor alone: Escape drops it, and the one own recipe is still
        // the one from the setup.
        QCOMPARE(model->recipes()->myRecipes().size(), size_t(1));
    }

    // Create: blank texts keep Save off; a saved recipe is trimmed and appended to the file.
    void createAndSave() {
        auto view = shown();
        QTest::mouseClick(view->createButton(), Qt::LeftButton);
        QTRY_VERIFY(view->openEditor());
        RecipeEditor *editor = view->openEditor();
        QCOMPARE(editor->titleLabel()->text(), "New recipe");
        QVERIFY(!editor->saveButton()->isEnabled());
        // Three spaces count as no name, so a filled prompt isn't enough to enable Save.
        QTest::keyClicks(editor->nameField(), "   ");
        editor->promptField()->setPlainText("Draft the agenda");
        QVERIFY(!editor->saveButton()->isEnabled());
        editor->nameField()->setText("  Agenda\t");
        // Trimming takes the white space at both ends and leaves the inside alone: the line break
        // and the two spaces before "from" are still there in the stored prompt.
        editor->promptField()->setPlainText("  \n Draft the agenda\n  from last week \n\n");
        QVERIFY(editor->saveButton()->isEnabled());
        test::saveShot(editor, "recipes-editor-new");
        QTest::keyClick(editor->nameField(), Qt::Key_Return);
        QTRY_VERIFY(!view->openEditor());
        // A second store reads the file again, so this checks what was written to disk and not
        // what the model holds in memory.
        const std::vector<Recipe> stored = RecipeStore(rig->env.path("recipes.json")).all();
        QCOMPARE(stored.size(), size_t(2));
        QCOMPARE(stored.back().name, "Agenda");
        QCOMPARE(stored.back().prompt, "Draft the agenda\n  from last week");
        // No symbol was chosen, so this is the one a new recipe starts with.
        QCOMPARE(stored.back().symbol, "sparkles");
        QCOMPARE(titles(view->ownGrid()).first(2), (QStringList{"Board digest", "Agenda"}));
        // Deleted from its menu action: gone from the file and the grid.
        view->remove(stored.back());
        QTRY_COMPARE(titles(view->ownGrid()), (QStringList{"Board digest", "Release notes"}));
    }

    // A share that fails shows in red; the sheet stays with what was typed and nothing is stored.
    void failedShareKeepsTheEditorOpen() {
        // The refusal answers one request: a later test shares through the same path and succeeds.
        // The path must match the one the model posts to.
        rig->server.script("POST", "workspaces/" + rig->alpha + "/recipes",
                           test::FakeAccountServer::refusal(500, "The team is read-only"));
        auto view = shown();
        view->edit(RecipesView::blank());
        QTRY_VERIFY(view->openEditor());
        RecipeEditor *editor = view->openEditor();
        editor->nameField()->setText("Shared one");
        editor->promptField()->setPlainText("Ask it");
        QVERIFY(editor->shareToggle()->text().startsWith("Share with Alpha"));
        editor->shareToggle()->setChecked(true);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(editor->problemLabel()->isVisible(), 20000);
        QCOMPARE(editor->problemLabel()->text(), "The team is read-only");
        QVERIFY(editor->isVisible());
        // After the refusal the editor is out of its saving state and the button reads "Save"
        // again, so the user can try once more with the texts still there.
        QVERIFY(!editor->saving());
        QCOMPARE(editor->saveButton()->text(), "Save");
        QCOMPARE(editor->nameField()->text(), "Shared one");
        // With sharing on, a failed post must not fall back to a local recipe: the count is still
        // one.
        QCOMPARE(model->recipes()->myRecipes().size(), size_t(1));
        test::saveShot(editor, "recipes-editor-failed");
        editor->reject();
        QTRY_VERIFY(!view->openEditor());
    }

    // A team recipe's editor: its own title, no share toggle.
    void teamRecipeEditor() {
        auto view = shown();
        view->edit(model->recipes()->teamRecipes().front());
        QTRY_VERIFY(view->openEditor());
        QCOMPARE(view->openEditor()->titleLabel()->text(), "Edit team recipe");
        // The recipe is already in the team, so the editor has no toggle at all, rather than a
        // disabled one.
        QVERIFY(!view->openEditor()->shareToggle());
        view->openEditor()->reject();
        QTRY_VERIFY(!view->openEditor());
    }

    // The chips of the empty Ask screen run their recipe; "All recipes" opens the library.
    void askStartChips() {
        // The chips show on an empty conversation, and earlier tests left messages in this one.
        model->askChat()->startFreshChat();
        // Declared before the chat view, which is built with it, so it is destroyed after the
        // view.
        MainNavigation nav;
        ChatView chat(*model, nav);
        chat.resize(900, 700);
        chat.show();
        QApplication::processEvents();
        auto *chips = chat.findChild<RecipeChips *>("recipeChips");
        QVERIFY(chips);
        QCOMPARE(chips->chips().size(), 3);
        QCOMPARE(chips->chips()[2]->text(), "Gather product feedback");
        QCOMPARE(chips->chips()[0]->toolTip(), Recipes::library().front().prompt);
        test::saveShot(&chat, "recipes-ask-chips");
        // Clicked before a chip, because running a recipe fills the conversation and ends the
        // start page. The click changes the section in the navigation object, which is all there
        // is to check without a main window.
        QTest::mouseClick(chips->allRecipesButton(), Qt::LeftButton);
        QCOMPARE(nav.section(), std::optional(MainNavigation::Section::Recipes));
        QTest::mouseClick(chips->chips()[1], Qt::LeftButton);
        QCOMPARE(model->askChat()->chat().front().text, "List recent todos");
        QTRY_VERIFY_WITH_TIMEOUT(!model->askChat()->chatting(), 20000);
        // Narrowed to one meeting, the start page offers no recipes.
        model->askChat()->startFreshChat(QStringLiteral("00000000-0000-0000-0000-000000000001"));
        // The chips are hidden and shown again rather than rebuilt, so the pointer found at the
        // start still holds. Their own state is asked relative to the chat view.
        QVERIFY(!chips->isVisibleTo(&chat));
        model->askChat()->startFreshChat();
        QVERIFY(chips->isVisibleTo(&chat));
    }

    void dark() {
        // The palette belongs to the whole application, so it is kept here and put back after the
        // page is gone.
        const QPalette before = QApplication::palette();
        QApplication::setPalette(test::darkPalette());
        auto view = shown();
        test::saveShot(view.get(), "recipes-library-dark");
        QTest::mouseMove(view->libraryGrid(), view->libraryGrid()->rowRect(0).center());
        QApplication::processEvents();
        test::saveShot(view.get(), "recipes-card-hovered-dark");
        view->preview(model->recipes()->teamRecipes().front());
        QTRY_VERIFY(view->openPreview());
        test::saveShot(view->openPreview(), "recipes-preview-dark");
        view->openPreview()->reject();
        view.reset();
        QApplication::setPalette(before);
    }

    // A refused delete shows the server's text in red; the next success takes it away.
    void shareAndDeleteProblems() {
        auto view = shown();
        const Recipe team = model->recipes()->teamRecipes().front();
        rig->server.script("POST", "workspaces/" + rig->alpha + "/recipes/t1/delete",
                           test::FakeAccountServer::refusal(403, "Only the owner can delete this"));
        view->remove(team);
        QTRY_VERIFY_WITH_TIMEOUT(view->problemLabel()->isVisible(), 20000);
        QCOMPARE(view->problemLabel()->text(), "Only the owner can delete this");
        // A refused delete takes nothing off the page: the own and the team recipe are both still
        // listed.
        QCOMPARE(view->ownGrid()->rowCount(), 2);
        test::saveShot(view.get(), "recipes-delete-refused");
        view->share(model->recipes()->myRecipes().front());
        QTRY_VERIFY_WITH_TIMEOUT(!view->problemLabel()->isVisible(), 20000);
        // Sharing adds a team recipe and keeps the own one, so the grid goes from two to three:
        // one own and two from the team.
        QTRY_COMPARE(view->ownGrid()->rowCount(), 3);
    }

    // Signed out: no Team segment; a stored Team tab selects nothing and shows the team's empty state.
    void signedOut() {
        // Replaces the rig and the model for whatever follows, so this test stays last. init() has
        // run on the old model, which is why the tab is set again on the new one.
        start(false);
        model->settings()->setRecipesTab("team");
        auto view = shown();
        QVERIFY(!view->segments()[2]->isVisible());
        for (QToolButton *segment : view->segments())
            QVERIFY(!segment->isChecked());
        QVERIFY(view->emptyState()->isVisible());
        QCOMPARE(view->emptyState()->findChild<QLabel *>("emptyTitle")->text(), "Your team hasn't shared recipes yet");
        QVERIFY(!menuTexts(*view, own("m1", "Board digest")).contains("Share with Team"));
        test::saveShot(view.get(), "recipes-team-signed-out");
    }
};

} // namespace tst_recipes_ui

using tst_recipes_ui::TestRecipesUi;
DODUVADIV_TEST_MAIN(TestRecipesUi)
#include "tst_recipes_ui.moc"
