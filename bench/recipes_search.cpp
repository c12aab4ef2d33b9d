// The recipes page on a real app model with the 11 built-in recipes, 500 of
// the user's own ("recipes.json") and 500 of the team's (loaded from the
// tests' loopback account server, in this process), offscreen, main thread:
//  (2) One keystroke in the search field until the grids have been laid out
//      and repainted: typing a word letter by letter, then deleting it.
//      Goal: < 16 ms (p99).
//  (a) The page built, shown and drawn. Printed beside it, no goal.
#include "memory_secrets.h"
#include "started.h"
#include "timing.h"

#include "model/AppModel.h"
#include "model/recipes/RecipeActions.h"
#include "model/workspace/AccountSession.h"
#include "widgets/LazyRows.h"
#include "screens/recipes/RecipesView.h"
#include "support/FakeAccountServer.h"
#include "support/FakeTeamRecipes.h"

#include "base/AppPaths.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "learning/RecipeStore.h"
#include "records/Keychain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QSaveFile>
#include <QScrollArea>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

namespace {

// Handling one event can post others, such as a layout request that leads to a paint, so the queue
// gets several passes. The count is fixed, so that the same number of passes is timed at each
// keystroke.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Both recipe builders index this list with a remainder of 8, so its length and that number have
// to change together.
const char *const topics[] = {"pricing", "hiring", "roadmap", "onboarding", "security", "support", "budget", "launch"};

// 500 own recipes written the way the store writes them, in one file.
void writeOwnRecipes(const QString &path) {
    QJsonArray all;
    for (int i = 0; i < 500; ++i) {
        const QString topic = QString::fromLatin1(topics[i % 8]);
        // Goes through Recipe::toJson, so the field names come from the record type and are not
        // repeated here. Recipe 9 becomes "My hiring review 9".
        all.append(Recipe{JSON::newUUID(), QStringLiteral("My %1 review %2").arg(topic).arg(i),
                          QStringLiteral("What changed about %1 this week").arg(topic),
                          QStringLiteral("Go through my meetings of the last 14 days and list every decision and open "
                                         "question about %1, with who raised it and the next step.")
                              .arg(topic),
                          QStringLiteral("star"), Recipe::Category::Week, Recipe::Origin::Mine, std::nullopt, true}
                       .toJson());
    }
    // QSaveFile writes to a temporary file and puts it at the path only on commit(); without that
    // call no file would appear. It creates no folders, so main makes the data folder first.
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    file.commit();
}

QList<QJsonObject> teamRecipes() {
    QList<QJsonObject> out;
    for (int i = 0; i < 500; ++i) {
        // Shifted by three against the user's own recipes, so that the same number has another
        // topic: recipe 0 is about onboarding here and about pricing there.
        const QString topic = QString::fromLatin1(topics[(i + 3) % 8]);
        out.append({{"id", QStringLiteral("team-%1").arg(i)},
                    {"name", QStringLiteral("Team %1 digest %2").arg(topic).arg(i)},
                    {"description", QStringLiteral("Shared: %1 across the team's calls").arg(topic)},
                    {"prompt", QStringLiteral("Summarise what my meetings said about %1 and who owns what.").arg(topic)},
                    {"addedBy", QJsonObject{{"email", "ann@example.com"}, {"name", "Ann Berg"}}},
                    {"canDelete", true}});
    }
    return out;
}

void firstPaint(AppModel &model) {
    std::printf("(a) The recipes page built, shown and drawn\n");
    std::vector<double> page;
    for (int r = 0; r < 10; ++r)
        page.push_back(timed([&] {
            // A new page for each of the ten runs. It is destroyed at the end of the timed
            // function, so taking it down is part of the figure too.
            RecipesView view(model);
            view.resize(1100, 900);
            view.show();
            settle();
            // grab() draws the whole widget into a pixmap before it returns, so the drawing falls
            // inside the measured time.
            view.grab();
        }));
    print("RecipesView built, shown and drawn", figures(page));
    std::printf("\n");
}

void keystrokes(AppModel &model) {
    std::printf("(2) A keystroke in the search until the grids have repainted\n");
    RecipesView view(model);
    view.resize(1100, 900);
    view.show();
    settle();
    // The page is laid out and drawn once before any key is pressed, so that the first keystroke
    // is not charged for it.
    view.grab();
    std::printf("  shown: %d own and team cards, %d built in\n", view.ownGrid()->rowCount(), view.libraryGrid()->rowCount());
    QLineEdit *search = view.searchField();
    std::vector<double> typing, deleting, cpu;
    // The main thread's own CPU beside the wall clock: on a loaded machine the
    // raster engine's waits for its helper threads show in the second only.
    std::vector<double> filtering;
    // Times one edit at two depths. The inner time covers the edit and the slots it calls
    // directly; the outer one adds the events posted by it and the repaint of the visible part.
    // Each call adds one value to filtering and one to cpu, and the caller files the returned
    // total under typing or deleting.
    auto keystroke = [&](const std::function<void()> &edit) {
        const double before = threadCpuMs();
        const double ms = timed([&] {
            filtering.push_back(timed(edit));
            settle();
            view.scrollArea()->viewport()->repaint();
        });
        cpu.push_back(threadCpuMs() - before);
        return ms;
    };
    // The words narrow the list to different degrees. "digest 4", for instance, occurs in 111 team
    // names, those numbered 4, 40 to 49 and 400 to 499.
    const QStringList words = {QStringLiteral("pricing"), QStringLiteral("team"), QStringLiteral("week"),
                               QStringLiteral("digest 4"), QStringLiteral("zz")};
    // The five words have 25 letters together, so six rounds give 150 typed and 150 deleted
    // letters, 300 samples for the verdict.
    for (int round = 0; round < 6; ++round)
        for (const QString &word : words) {
            for (const QChar c : word)
                typing.push_back(keystroke([&] { search->insert(QString(c)); }));
            // As many backspaces as letters typed, so the field is empty again before the next
            // word starts.
            for (qsizetype i = 0; i < word.size(); ++i)
                deleting.push_back(keystroke([&] { search->backspace(); }));
        }
    print("typing a letter", figures(typing));
    print("deleting a letter", figures(deleting));
    print("main-thread CPU per keystroke", figures(cpu));
    print("of which the filters", figures(filtering));
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    // The goal is judged over both directions together, since deleting widens the result again and
    // can cost more than typing.
    std::vector<double> all = typing;
    all.insert(all.end(), deleting.begin(), deleting.end());
    verdict(figures(all).p99 < 16, "p99 < 16 ms");
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared first and so destroyed last: the folder is removed only after the model and the
    // server are gone.
    QTemporaryDir root;
    // Both paths are set before the first use of AppPaths and Settings below, so that the run
    // works in the temporary folder and not in the user's own.
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);

    // Made before the model, so the server outlives it and can still answer while the model is
    // being taken down.
    test::FakeAccountServer server;
    test::FakeTeamRecipes shared(server);
    const QString alpha = server.addTeam("Alpha", "me@team.test").id;
    shared.recipes(alpha) = teamRecipes();
    // Has to come before the token is stored on the next line, so that the token goes to this
    // backend and not to the one used by default.
    Keychain::setBackend(std::make_shared<MemorySecrets>());
    Keychain(std::nullopt).set(server.token(), AccountSession::tokenAccount());
    // The account and its token are stored before the model is made, under the same address that
    // was given to the team above.
    Settings::setValue(AccountSession::accountKey, QStringLiteral(R"({"email":"me@team.test","name":"Me"})"));
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    QDir().mkpath(AppPaths::dataFolder(std::nullopt).path);
    writeOwnRecipes(AppPaths::dataFolder(std::nullopt).path + QStringLiteral("/recipes.json"));

    AppServices services;
    services.appLanguage = QStringLiteral("en");
    AppModel model(AppPaths::dataFolder(std::nullopt), std::move(services));
    bench::waitForStart(model);
    QElapsedTimer waited;
    waited.start();
    // The server answers on this same thread, so the wait has to keep processing events; a
    // blocking wait would stop the very replies it waits for. It ends at 500 recipes or after a
    // minute.
    while (model.recipes()->teamRecipes().size() < 500 && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("model started; %zu own and %zu team recipes; load average %s\n\n", model.recipes()->myRecipes().size(),
                model.recipes()->teamRecipes().size(), qPrintable(loadAverage()));
    std::fflush(stdout);
    // With fewer recipes the keystrokes would be cheaper and the verdict would mean nothing, so
    // the run aborts instead of printing figures.
    if (model.recipes()->teamRecipes().size() < 500 || model.recipes()->myRecipes().size() < 500)
        qFatal("the recipes did not load");

    firstPaint(model);
    keystrokes(model);
    // Both functions above have destroyed their pages by now, so no view is left on the model when
    // it retires.
    model.retire();
    return 0;
}
