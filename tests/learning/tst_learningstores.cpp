// The learning features' files on the real disk: "study-guide.json",
// "guide-drafts.json" and "recipes.json". Damaged files read as nothing and
// are kept aside, never written over; failed saves are logged.
#include "support/TestMain.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "learning/GuideDraft.h"
#include "learning/RecipeStore.h"
#include "learning/Recipes.h"
#include "learning/StudyGuide.h"
#include "quiz/QuizFixtures.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>

using namespace doduvadiv;

namespace tst_learningstores {
// Exercises the three learning stores against a temporary environment, from first save to
// replacement, removal, damage and failure. The small builders below make drafts and recipes, and
// the list helpers reduce what a store returns to names, so one comparison covers both content and
// order. Each test creates its own TestEnv, and the stores are given paths inside it, so tests
// don't see each other's files. The shared time carries 250 milliseconds, which matters because
// drafts keep the fraction while the study guide's format has whole seconds.
const QDateTime created(QDate(2026, 3, 2), QTime(9, 15, 30, 250), Qt::UTC);

using test::quiz::eventLog;
using test::quiz::keptAside;
// The title is repeated inside the body, so drafts with different titles also differ in their
// text.
GuideDraft draft(const QString &team, const QString &title = "Guide") {
    return GuideDraft{team, title, "# " + title + "\nbody", "Engineer", created};
}
// Builds a recipe of the user's own: no author, and deletable. Saving one over a shared recipe
// therefore changes origin, author and canDelete as well as the name.
Recipe mine(const QString &id, const QString &name = "Mine") {
    return Recipe{id, name, "desc", "prompt {company}", "star", Recipe::Category::Sales, Recipe::Origin::Mine, {}, true};
}
// Keeps order and duplicates, so a recipe stored twice or moved shows up in the comparison.
QStringList ids(const std::vector<Recipe> &recipes) {
    QStringList out;
    for (const Recipe &r : recipes)
        out << r.id;
    return out;
}
QStringList teams(const std::vector<GuideDraft> &drafts) {
    QStringList out;
    for (const GuideDraft &d : drafts)
        out << d.team;
    return out;
}
} // namespace tst_learningstores
using namespace tst_learningstores;

class TestLearningStores : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void studyGuide() {
        test::TestEnv env;
        const QString path = env.path("study-guide.json");
        QVERIFY(!StudyGuide::load(path));
        // The time has no fraction, because the file stores whole seconds and the loaded guide
        // must equal this one.
        const StudyGuide guide{"## Focus on\n- SLA", QDateTime(QDate(2026, 3, 2), QTime(9, 15), Qt::UTC), {"sla", "pilot"}};
        QVERIFY(guide.save(path));
        QCOMPARE(StudyGuide::load(path), guide);
        const QByteArray bytes = env.readFile("study-guide.json");
        QVERIFY(!bytes.contains('\n'));
        QVERIFY(bytes.contains("\"createdAt\":\"2026-03-02T09:15:00Z\""));
    }

    void guideDrafts() {
        test::TestEnv env;
        const GuideDraftStore store(env.path("guide-drafts.json"));
        QVERIFY(!store.draft("a"));
        QVERIFY(store.save(draft("a", "First")));
        QVERIFY(store.save(draft("b")));
        QVERIFY(store.save(draft("a", "Second")));
        // Saving a second draft for a team replaces the first and moves it to the end: a, b, then
        // a again leaves b, a.
        QCOMPARE(teams(store.all()), (QStringList{"b", "a"}));
        QCOMPARE(store.draft("a")->title, QStringLiteral("Second"));
        QCOMPARE(store.draft("a")->created, created); // fractions of a second kept
        // Team names are matched with their case.
        QVERIFY(!store.draft("A"));
        const QJsonObject stored = QJsonDocument::fromJson(env.readFile("guide-drafts.json")).array().at(0).toObject();
        // The first entry is b's draft. Its time is stored as a number of seconds, unlike the ISO
        // text in the study guide, and that number keeps the fraction.
        QCOMPARE(stored.value("created").toDouble(), JSON::referenceSeconds(created));
        QVERIFY(!env.readFile("guide-drafts.json").contains('\n'));

        const QByteArray before = env.readFile("guide-drafts.json");
        // Clearing a team without a draft counts as success and must leave the file's bytes as
        // they were.
        QVERIFY(store.clear("nobody"));
        QCOMPARE(env.readFile("guide-drafts.json"), before);
        QVERIFY(store.clear("b"));
        QVERIFY(store.clear("a"));
        // Clearing the last draft deletes the file instead of leaving an empty list behind.
        QVERIFY(!QFile::exists(env.path("guide-drafts.json")));
        QVERIFY(store.clear("a")); // nothing there, nothing to do
    }

    void recipeStore() {
        test::TestEnv env;
        const RecipeStore store(env.path("recipes.json"));
        QVERIFY(store.all().empty());
        QVERIFY(store.save(mine("one")));
        Recipe shared = mine("two");
        // A shared recipe differs from the user's own in origin, author and canDelete, so the
        // later save under the same id shows whether the whole entry is replaced or just its name.
        shared.origin = Recipe::Origin::Team;
        shared.canDelete = false;
        shared.author = "Ann";
        QVERIFY(store.save(shared));
        QVERIFY(store.save(mine("three")));
        QVERIFY(store.save(mine("two", "Renamed")));
        const std::vector<Recipe> all = store.all();
        // Unlike a draft, a recipe saved again keeps its place: two stays in the middle under its
        // new name.
        QCOMPARE(ids(all), (QStringList{"one", "two", "three"}));
        QCOMPARE(all[1].name, QStringLiteral("Renamed"));
        QCOMPARE(all[1].origin, Recipe::Origin::Mine);
        QVERIFY(all[1].canDelete);
        QVERIFY(!env.readFile("recipes.json").contains('\n'));

        const QByteArray before = env.readFile("recipes.json");
        // Removing an unknown id succeeds without changing the file.
        QVERIFY(store.remove("absent"));
        QCOMPARE(env.readFile("recipes.json"), before);
        QVERIFY(store.remove("one") && store.remove("two") && store.remove("three"));
        QVERIFY(!QFile::exists(env.path("recipes.json")));
    }

    // Whatever the damage, the file reads as nothing, and the next write
    // keeps it aside instead of replacing it.
    void damagedFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray recipe = R"({"id":"r","name":"n","description":"d","prompt":"p","symbol":"s","category":"week","origin":"mine","canDelete":true})";
        // The first recipe is valid and only the second has an unknown category. The whole file
        // still reads as nothing, because dropping one entry would lose it at the next save.
        QTest::newRow("recipes: a newer category") << "recipes.json" << "[" + recipe + "," + QByteArray(recipe).replace("week", "travel") + "]";
        QTest::newRow("recipes: missing canDelete") << "recipes.json" << "[" + QByteArray(recipe).replace(",\"canDelete\":true", "") + "]";
        // The length is given because the data holds zero bytes; without it QByteArray would stop
        // at the first one.
        QTest::newRow("recipes: binary") << "recipes.json" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
        QTest::newRow("drafts: ISO created") << "guide-drafts.json"
                                             << QByteArray(R"([{"team":"a","title":"t","body":"b","focus":"","created":"2026-03-02T09:15:00Z"}])");
        // A valid JSON number, but too large to be a date, so the type check alone isn't enough.
        QTest::newRow("drafts: created far out of range") << "guide-drafts.json"
                                                          << QByteArray(R"([{"team":"a","title":"t","body":"b","focus":"","created":1e300}])");
        // The focus list may be empty, as the guide saved in damagedFiles() shows, but it may not
        // be absent.
        QTest::newRow("study guide: no focus") << "study-guide.json" << QByteArray(R"({"text":"t","createdAt":"2026-03-02T09:15:00Z"})");
        // Fractions of a second are refused here, though drafts keep them.
        QTest::newRow("study guide: fractional date")
            << "study-guide.json" << QByteArray(R"({"text":"t","createdAt":"2026-03-02T09:15:00.5Z","focus":[]})");
    }
    void damagedFiles() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        test::TestEnv env;
        env.writeFile(name, bytes);
        const QString path = env.path(name);
        if (name == "recipes.json") {
            QVERIFY(RecipeStore(path).all().empty());
            // Saving into a damaged file must work, and afterwards only the new recipe is listed.
            QVERIFY(RecipeStore(path).save(mine("new")));
            QCOMPARE(ids(RecipeStore(path).all()), QStringList{"new"});
        } else if (name == "guide-drafts.json") {
            QVERIFY(GuideDraftStore(path).all().empty());
            QVERIFY(GuideDraftStore(path).clear("a")); // even an emptying write keeps the file aside
            QVERIFY(!QFile::exists(path));
        } else {
            QVERIFY(!StudyGuide::load(path));
            // This time has a fraction, which the reader refuses in a file, so the load below
            // succeeds only if saving writes whole seconds.
            QVERIFY((StudyGuide{"t", created, {}}.save(path)));
            QVERIFY(StudyGuide::load(path));
        }
        // Reading comes first and writing second, yet just one copy may be kept, byte for byte the
        // same as the damaged file.
        const QStringList aside = keptAside(env, name);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(env.readFile(aside.first()), bytes);
        QVERIFY(eventLog(env).contains(QStringLiteral("error: %1 was unreadable, kept as ").arg(name)));
    }

    void failedSavesAreLogged() {
        test::TestEnv env;
        // An ordinary file stands where the folder is needed, so the folder can't be created and
        // the saves below fail whatever the user's permissions.
        env.writeFile("blocker", "a file where the folder would be");
        QVERIFY(!RecipeStore(env.path("blocker/recipes.json")).save(mine("x")));
        QVERIFY(!GuideDraftStore(env.path("blocker/guide-drafts.json")).save(draft("a")));
        QVERIFY(!(StudyGuide{"t", created, {}}.save(env.path("blocker/study-guide.json"))));
        const QString log = eventLog(env);
        // The log is shown when the check fails, so the reason for a missing line can be read from
        // the test output.
        for (const char *name : {"recipes.json", "guide-drafts.json", "study-guide.json"})
            QVERIFY2(log.contains(QStringLiteral("error: couldn't save %1: ").arg(name)), qPrintable(log));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestLearningStores)
#include "tst_learningstores.moc"
