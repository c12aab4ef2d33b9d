/*
 * Turns a scene name into a prepared screen by driving the model and its windows. show() reads the
 * name from the model's services, finds its entry in the table that scenes() holds and passes the
 * name on to the entry's function, so one function can serve several names and branch on them.
 * Records and settings a page depends on are generally stored before the page is opened. Steps
 * that have to wait go through later(), which is tied to the model, while the closing window
 * arrangement is tied to the application.
 */
#include "devmodes/DemoScenes.h"

#include "devmodes/PillFrames.h"
#include "devmodes/WindowArrangement.h"

#include "model/AppModel.h"
#include "model/navigation/MainNavigation.h"

#include "base/Settings.h"
#include "demo/DemoSceneRecords.h"
#include "records/SampleMeeting.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <functional>

namespace doduvadiv::app::DemoScenes {

namespace {

// The threshold is warning, so the info line that show() writes appears only when logging rules
// turn this category on.
Q_LOGGING_CATEGORY(demoLog, "doduvadiv.demo", QtWarningMsg)

using Section = MainNavigation::Section;

// standupID() compares whole titles, so the meeting firstRun() adds, "Sample: Platform standup",
// does not count as this one.
const QString standupTitle = QStringLiteral("Platform standup");

// The tab travels through the settings, not as an argument, so the scenes here call this before
// they show the window.
void openTab(const QString &tab) { Settings::setValue(QStringLiteral("openTab"), tab); }

void showWindow(AppModel &model, const std::optional<QString> &meetingID = std::nullopt) {
    model.mainWindow().show(meetingID);
}

// The section is chosen first; the window is then shown with no meeting id, so no meeting is asked
// for over the section.
void showSection(AppModel &model, Section section) {
    model.mainWindow().showSection(section);
    showWindow(model);
}

// The first meeting with the title wins. Without one the result is empty, and showWindow() then
// opens the window without naming a meeting.
std::optional<QString> standupID(const AppModel &model) {
    for (const MeetingRecord &m : model.meetings()->meetings())
        if (m.title == standupTitle)
            return m.id;
    return std::nullopt;
}

// Runs `step` after `delay` unless the model is gone by then.
void later(AppModel &model, milliseconds delay, std::function<void(AppModel &)> step) {
    // The model as the timer's context cancels the call when it is destroyed; the check of
    // retired() covers a model that still exists but is no longer in use.
    QPointer<AppModel> guarded(&model);
    QTimer::singleShot(delay, &model, [guarded, step = std::move(step)] {
        if (guarded && !guarded->retired())
            step(*guarded);
    });
}

// The workspace as a new user finds it: only the sample meeting, no tasks,
// no org chart, the getting-started checklist from its start.
void firstRun(AppModel &model, const QString &scene) {
    // The ids are copied out first, because deleting while walking meetings() could change the
    // list under the loop.
    QStringList ids;
    for (const MeetingRecord &m : model.meetings()->meetings())
        ids << m.id;
    for (const QString &id : ids)
        model.placement()->deleteMeeting(id);
    // Added only after the deletions, which would otherwise take the sample away too.
    model.meetings()->upsert(SampleMeeting::record(QObject::tr("Sample: Platform standup"), model.now()));
    // The empty list goes to the model's data and to the task store alike, and reminders are
    // scheduled afterwards, when no task is left to remind of.
    model.data()->setWorkItems({});
    model.data()->taskStore().save({});
    model.scheduleReminders();
    model.people()->showOrgChart(std::nullopt);
    for (const QString &step : {QStringLiteral("sample"), QStringLiteral("ask"), QStringLiteral("recipe")})
        Settings::remove(QStringLiteral("firstRun.") + step);
    model.settings()->setGettingStartedHidden(false);
    // Removed after the setter has run, so that a value stored by the setter does not stay behind.
    Settings::remove(QStringLiteral("gettingStartedHidden"));
    // Comes after the keys are cleared, so whatever reacts to the new revision reads the cleared
    // state.
    model.settings()->bumpFirstRunRevision();
    if (scene == QLatin1String("first-run-sample")) {
        openTab(QStringLiteral("recap"));
        showWindow(model, SampleMeeting::id);
        return;
    }
    Settings::remove(QStringLiteral("sampleAccountsHidden"));
    // The prefix test below takes in both "first-run-account" and "first-run-accounts";
    // "first-run-home" is what remains for the last branch.
    if (scene == QLatin1String("first-run-tasks"))
        showSection(model, Section::Tasks);
    else if (scene.startsWith(QLatin1String("first-run-account")))
        showSection(model, Section::Customers);
    else
        showSection(model, Section::Home);
}

// An empty list gives no id. "prep-quiz" turns that into an empty string, while "talking-points"
// passes it on as no briefing.
std::optional<QString> firstBriefing(const AppModel &model) {
    const std::vector<MeetingBriefing> &all = model.briefings()->briefings();
    return all.empty() ? std::nullopt : std::optional<QString>(all.front().id);
}

// Only the exact name "sales" opens the coaching tab; "sales-recap" gets the recap. The call is
// stored before the window is asked to show it by id.
void sales(AppModel &model, const QString &scene) {
    const MeetingRecord call = Demo::salesCall(model.now());
    model.meetings()->upsert(call);
    openTab(scene == QLatin1String("sales") ? QStringLiteral("coaching") : QStringLiteral("recap"));
    showWindow(model, call.id);
}

void people(AppModel &model, const QString &) {
    const std::vector<Person> &all = model.people()->people();
    // The note and the focus go together: if the first person already has a note, or there are no
    // people, neither is touched.
    if (!all.empty() && !model.people()->note(all.front())) {
        const Person &first = all.front();
        model.memory()->setPersonNotes({Demo::personNote(first.id, first.name, model.now())});
        model.people()->setPersonFocus(first.id);
    }
    model.people()->showOrgChart(Demo::peopleOrgChart(model.now()));
    showSection(model, Section::People);
}

void ask(AppModel &model, const Demo::AskExchange &exchange) {
    showSection(model, Section::Ask);
    // The exchange is captured by value, since the caller's temporary is long gone when the timer
    // fires.
    later(model, askAfter, [exchange](AppModel &m) { m.playDemoAsk(exchange.question, exchange.answer); });
}

// Both names set up the same servers. "setup-sources" then opens the setup window, with its step
// stored beforehand, in place of the Sources page.
void sources(AppModel &model, const QString &scene) {
    const std::vector<MCPServer> servers = Demo::mcpServers();
    model.servers()->setMCPServers(QList<MCPServer>(servers.begin(), servers.end()));
    if (scene == QLatin1String("setup-sources")) {
        Settings::setValue(QStringLiteral("setupStep"), 2);
        model.setupWindow().show(false);
    } else {
        showSection(model, Section::Sources);
    }
}

void artifacts(AppModel &model, const QString &) {
    const ArchiveItem canvas = Demo::canvas(model.now(), model.meetings()->meetings());
    // Saved before it is opened, because opening goes by id and needs the item to be there.
    model.workspaceItems()->saveArchive({canvas});
    model.workspaceItems()->openArchiveItem(canvas.id);
    showWindow(model);
}

// The five names that lead here give the same page; the name itself is not looked at.
void team(AppModel &model, const QString &) {
    model.seedDemoTeam();
    showSection(model, Section::Team);
}

void recipes(AppModel &model, const QString &scene) {
    model.seedDemoTeam();
    model.recipes()->showRecipes({Demo::myRecipe()}, {Demo::teamRecipe()});
    // "recipes" and "recipe-preview" begin with "recipe" and open Recipes; "customers" and
    // "account" open Customers with the same seeded data.
    showSection(model, scene.startsWith(QLatin1String("recipe")) ? Section::Recipes : Section::Customers);
}

void welcome(AppModel &model, const QString &) {
    model.settings()->setShowingSignInSplash(true);
    model.browserSignIn()->showProviders({TeamTools::Provider::Google, TeamTools::Provider::Microsoft});
    showSection(model, Section::Home);
}

void renderPill(AppModel &, const QString &) {
    // 7 seconds at 60 frames a second make 420 frames. The call returns only when their files are
    // done, so quitting afterwards cuts none off.
    PillFrames::render(PillFrames::folder(), 7, 60);
    // Queued, so the quit also holds when the event loop has yet to start.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// The function receives the name that matched, which lets entries with several names tell them
// apart.
struct Scene {
    QStringList names;
    std::function<void(AppModel &, const QString &)> run;
};

// In the order the names are compared.
const std::vector<Scene> &scenes() {
    // Built once and returned by reference, so the begin() and end() that show() takes from
    // separate calls belong to the same vector.
    static const std::vector<Scene> table{
        {{QStringLiteral("first-run-home"), QStringLiteral("first-run-tasks"), QStringLiteral("first-run-sample"),
          QStringLiteral("first-run-accounts"), QStringLiteral("first-run-account")},
         firstRun},
        {{QStringLiteral("panel")}, [](AppModel &m, const QString &) { m.playDemoMeeting(); }},
        {{QStringLiteral("meeting")},
         [](AppModel &m, const QString &) {
             openTab(QStringLiteral("recap"));
             showWindow(m, standupID(m));
         }},
        {{QStringLiteral("briefing")},
         [](AppModel &m, const QString &) {
             showSection(m, Section::Home);
             // Both delays count from the start of the scene: the briefing opens at 2.5 s and
             // closes at 11 s, so it stays up for 8.5 s. With no upcoming meeting none is opened.
             later(m, briefingAfter, [](AppModel &later) {
                 const std::vector<UpcomingMeeting> &upcoming = later.calendar()->upcoming();
                 later.briefings()->setShowingBriefing(upcoming.empty() ? std::nullopt
                                                                        : std::optional<QString>(upcoming.front().id));
             });
             later(m, briefingClosesAfter, [](AppModel &later) { later.briefings()->setShowingBriefing(std::nullopt); });
         }},
        {{QStringLiteral("coaching")},
         [](AppModel &m, const QString &) {
             openTab(QStringLiteral("coaching"));
             showWindow(m, standupID(m));
         }},
        {{QStringLiteral("sales"), QStringLiteral("sales-recap")}, sales},
        {{QStringLiteral("people")}, people},
        {{QStringLiteral("ask-start")}, [](AppModel &m, const QString &) { showSection(m, Section::Ask); }},
        {{QStringLiteral("ask")}, [](AppModel &m, const QString &) { ask(m, Demo::statusExchange()); }},
        {{QStringLiteral("ask-draft")}, [](AppModel &m, const QString &) { ask(m, Demo::draftExchange()); }},
        {{QStringLiteral("settings")}, [](AppModel &m, const QString &) { showSection(m, Section::Settings); }},
        {{QStringLiteral("sources"), QStringLiteral("setup-sources")}, sources},
        {{QStringLiteral("artifacts")}, artifacts},
        {{QStringLiteral("team"), QStringLiteral("guide"), QStringLiteral("guide-writing"), QStringLiteral("analytics"),
          QStringLiteral("invite")},
         team},
        {{QStringLiteral("recipes"), QStringLiteral("recipe-preview"), QStringLiteral("customers"),
          QStringLiteral("account")},
         recipes},
        {{QStringLiteral("welcome")}, welcome},
        {{QStringLiteral("tasks")}, [](AppModel &m, const QString &) { showSection(m, Section::Tasks); }},
        {{QStringLiteral("glossary")}, [](AppModel &m, const QString &) { showSection(m, Section::Glossary); }},
        {{QStringLiteral("prep")}, [](AppModel &m, const QString &) { showSection(m, Section::Prep); }},
        {{QStringLiteral("prep-quiz")},
         [](AppModel &m, const QString &) { m.practice()->checkReady(firstBriefing(m).value_or(QString())); }},
        {{QStringLiteral("talking-points")},
         [](AppModel &m, const QString &) {
             showSection(m, Section::Prep);
             m.briefings()->setShowingBriefing(firstBriefing(m));
         }},
        {{QStringLiteral("render-pill")}, renderPill},
    };
    return table;
}

} // namespace

QStringList names() {
    QStringList all;
    for (const Scene &scene : scenes())
        all << scene.names;
    return all;
}

void show(AppModel &model) {
    const QString name = model.services().demoScene.value_or(QString());
    // Names are compared whole, so "ask" does not stop at the earlier "ask-start" entry.
    const auto found = std::find_if(scenes().begin(), scenes().end(),
                                    [&](const Scene &scene) { return scene.names.contains(name); });
    if (found == scenes().end())
        showSection(model, Section::Home);
    else
        found->run(model, name);
    qCInfo(demoLog) << "demo scene shown:" << qUtf8Printable(name);
    // After "render-pill" the application is on its way out.
    if (name == QLatin1String("render-pill"))
        return;
    // Fires 800 ms after the scene, ahead of the steps that ask() and the briefing scene put off
    // to 2500 ms.
    QTimer::singleShot(arrangeAfter, qApp, [] { WindowArrangement::apply(); });
}

} // namespace doduvadiv::app::DemoScenes
