// Recipes: the built-in library (against a file), the prompt a recipe
// sends, search, and lookups by id and category.
#include "support/TestMain.h"
#include "learning/Recipes.h"
#include "quiz/Golden.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_recipes {
// Checks the built-in recipes as data and as behaviour: their stored texts, the prompt each one
// sends for a company, the search, and the lookups by id and category. The tests fetch recipes
// from the real library by id, so renaming an id or rewording a prompt breaks rows here as well as
// the stored text. This helper takes the first result, so its id has to exist in the library.
Recipe builtIn(const QString &id) { return Recipes::named({id}).at(0); }
// Keeps order and repeats, which the lookups test depends on.
QStringList recipeIds(const std::vector<Recipe> &recipes) {
    QStringList out;
    for (const Recipe &r : recipes)
        out << r.id;
    return out;
}
} // namespace tst_recipes
using namespace tst_recipes;

class TestRecipes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void library() {
        QString text;
        for (const Recipe &r : Recipes::library()) {
            // Six fields go on separate lines with a blank line after the recipe, so changing a
            // text, the order or the number of recipes shows up against the stored file.
            text += QStringList{r.id, r.name, r.description, r.prompt, r.symbol, rawValue(r.category)}.join('\n') + "\n\n";
            QCOMPARE(r.origin, Recipe::Origin::BuiltIn);
            QVERIFY(!r.canDelete && !r.author);
            QCOMPARE(Recipe::fromJson(r.toJson()), r);
        }
        DODUVADIV_COMPARE_GOLDEN(text, "learning/golden/recipes.txt");
        // Equal addresses prove that the library is one shared object and not built anew for each
        // call.
        QCOMPARE(&Recipes::library(), &Recipes::library());
    }

    void request_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<std::optional<QString>>("company");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("placeholder filled") << "customer-health" << std::optional<QString>("Acme")
                                            << "Give me a health check on Acme: " << "Cite the meetings.";
        // This prompt has no place for the company, so a sentence naming it is added after a blank
        // line.
        QTest::newRow("no placeholder: focus sentence") << "recap-week" << std::optional<QString>("Acme")
                                                        << "Recap my meetings" << "first.\n\nFocus on my meetings with Acme.";
        // With no company the placeholder gets general wording, so the sentence still reads well.
        QTest::newRow("no company") << "call-prep" << std::optional<QString>()
                                    << "Prepare me for my next call with the customers in my meetings: " << "one page.";
        // An empty name is treated like none; otherwise the prompt would have a gap.
        QTest::newRow("empty company") << "call-prep" << std::optional<QString>("")
                                       << "Prepare me for my next call with the customers in my meetings: " << "one page.";
        // With neither a company nor a placeholder, the prompt ends as written and no focus
        // sentence follows.
        QTest::newRow("no company, no placeholder") << "recap-week" << std::optional<QString>()
                                                    << "Recap my meetings" << "follow up on first.";
    }
    void request() {
        QFETCH(QString, id);
        QFETCH(std::optional<QString>, company);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const QString sent = builtIn(id).request(company);
        QVERIFY2(sent.startsWith(start) && sent.endsWith(end), qPrintable(sent));
        QVERIFY(!sent.contains("{company}"));
    }

    void matches_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        // A search of nothing but blanks, the no-break space included, matches any recipe.
        QTest::newRow("blanks only") << QString::fromUtf8(" \t\u00A0") << true;
        // Blanks around the search are trimmed and case is ignored. The next two rows show that
        // description and prompt are searched too.
        QTest::newRow("name, other case") << "  RECAP my" << true;
        QTest::newRow("description only") << "few bullets" << true;
        QTest::newRow("prompt only") << "follow up on" << true;
        // The line break stays part of the search text, and the recipe doesn't contain it in front
        // of "recap".
        QTest::newRow("line break is not trimmed") << "\nrecap" << false;
        QTest::newRow("absent") << "pipeline" << false;
    }
    void matches() {
        QFETCH(QString, search);
        QFETCH(bool, matches);
        QCOMPARE(builtIn("recap-week").matches(search), matches);
    }

    void lookups() {
        // Results follow the order asked for: unknown ids are skipped, and an id given twice is
        // returned twice.
        QCOMPARE(recipeIds(Recipes::named({"weekly-update", "nope", "recap-week", "recap-week"})),
                 (QStringList{"weekly-update", "recap-week", "recap-week"}));
        // The order within a category is compared too, not only which recipes belong to it.
        QCOMPARE(recipeIds(Recipes::quick(Recipe::Category::Customers)), (QStringList{"customer-health", "call-prep"}));
        QCOMPARE(recipeIds(Recipes::quick(Recipe::Category::Writing)), (QStringList{"write-prd", "weekly-update"}));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRecipes)
#include "tst_recipes.moc"
