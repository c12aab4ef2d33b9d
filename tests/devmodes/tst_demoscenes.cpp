/*
 * Checks what a demo scene puts on screen and into the model, and how windows are sized and placed
 * for a given setting. SceneRig joins real window controllers to a fresh model; its start() waits
 * for start-up, seeds the demo data and shows the scene. scenes() then compares the main window's
 * section, leaves the rest to check() and saves a picture once that has passed. Polling checks are
 * used where a state may arrive on a later turn of the event loop, plain ones where it must
 * already hold. The two WindowArrangement tests work on plain strings and rectangles and open no
 * window.
 */
#include "support/TestMain.h"

#include "AppDelegate.h"
#include "devmodes/DemoScenes.h"
#include "devmodes/WindowArrangement.h"
#include "panel/HintPanelController.h"
#include "screens/accounts/AccountsView.h"
#include "screens/guides/GuideSheet.h"
#include "screens/prep/QuizView.h"
#include "screens/setup/SetupWindowController.h"
#include "screens/team/TeamView.h"
#include "window/MainView.h"
#include "window/MainWindow.h"
#include "window/MainWindowController.h"

#include "base/Settings.h"
#include "demo/DemoCast.h"
#include "demo/DemoSceneRecords.h"
#include "demo/DemoServerRecords.h"
#include "model/accounts/CompanyFilterModel.h"
#include "model/accounts/CompanyListModel.h"
#include "model/prep/PracticeRound.h"
#include "screens/setup/SetupView.h"
#include "model/navigation/MainNavigation.h"
#include "records/SampleMeeting.h"
#include "widgets/ClampedText.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"
#include "widgets/ScreenTable.h"

#include <QFileInfo>
#include <QLabel>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Section = MainNavigation::Section;

namespace tst_demoscenes {

using Frames = std::vector<std::optional<QRect>>;
using WindowArrangement::Screen;
using WindowArrangement::Window;
} // namespace tst_demoscenes

// The macro specialises a global Qt template and has to stand outside any namespace, so the test's
// namespace closes above and opens again below.
Q_DECLARE_METATYPE(std::vector<tst_demoscenes::Screen>)
Q_DECLARE_METATYPE(std::vector<tst_demoscenes::Window>)
Q_DECLARE_METATYPE(tst_demoscenes::Frames)

namespace tst_demoscenes {

// A fresh model in demo mode with the application's own window and panel controllers.
struct SceneRig {
    // Shared with the services the model receives. The rig keeps them under their concrete types,
    // because the tests look at the windows behind them.
    std::shared_ptr<MainWindowController> main = std::make_shared<MainWindowController>(ScreenTable::desktop());
    std::shared_ptr<SetupWindowController> setup = std::make_shared<SetupWindowController>(ScreenTable::desktop());
    std::shared_ptr<HintPanelController> panel = std::make_shared<HintPanelController>();
    // Declared last and so destroyed first, while the rig still holds the controllers it works
    // with.
    std::unique_ptr<AppModel> model;

    explicit SceneRig(const std::optional<QString> &scene) {
        // Starts from services that record window calls, then puts the real main window, setup
        // window and panel in their place.
        AppServices services = test::recordedServices(std::make_shared<test::WindowRecorder>());
        services.mainWindow = main;
        services.setupWindow = setup;
        services.panel = panel;
        // The demo choice is given twice, as launch arguments here and as fields below, and the
        // two have to agree.
        services.launchArguments = {QStringLiteral("doduvadiv"), QStringLiteral("--demo")};
        if (scene)
            services.launchArguments << QStringLiteral("--demo-scene") << *scene;
        services.demo = true;
        services.demoScene = scene;
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        // The controllers exist before the model does, so they learn of it here, ahead of start(),
        // which brings up the windows.
        main->setModel(model.get());
        setup->setModel(model.get());
        panel->setModel(model.get());
    }
    // As the application does: the seed once the stored meetings are in, then the scene.
    bool start() {
        // False when start-up did not finish; nothing is seeded or shown then.
        if (!test::started(*model))
            return false;
        model->seedDemo();
        DemoScenes::show(*model);
        return true;
    }
    std::optional<Section> section() const { return main->navigation().section(); }
    QStringList path() const { return main->navigation().path(); }
    // Null until the main window has been made.
    QWidget *screen() const { return main->window() ? main->window()->view()->detail() : nullptr; }
    // Null when there is no page or the page is of another type, so callers test the result before
    // they use it.
    template <class T> T *shown() const { return qobject_cast<T *>(screen()); }
};

// Every text a label or clamped text of the widget shows.
QStringList texts(const QWidget *widget) {
    QStringList all;
    if (!widget)
        return all;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        if (label->isVisibleTo(widget))
            all << label->text();
    for (const ClampedText *text : widget->findChildren<ClampedText *>())
        if (text->isVisibleTo(widget))
            all << text->text();
    return all;
}

bool showsText(const QWidget *widget, const QString &text) {
    // Looks for a part of one label's text; a phrase spread over two labels is not found.
    const QStringList all = texts(widget);
    return std::any_of(all.begin(), all.end(), [&](const QString &t) { return t.contains(text); });
}

class TestDemoScenes : public QObject {
    Q_OBJECT

private Q_SLOTS:

    // One row per scene (render-pill, which ends the process, runs in the
    // program's own test): where the main window stands afterwards, then
    // what the scene itself put in place.
    void scenes_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("section"); // empty: not checked
        // Scenes whose section is left unchecked. Their rows carry an empty section, and check()
        // looks at what they opened instead.
        const QStringList sectionless{QStringLiteral("first-run-sample"), QStringLiteral("panel"),
                                      QStringLiteral("meeting"), QStringLiteral("coaching"), QStringLiteral("sales"),
                                      QStringLiteral("sales-recap"), QStringLiteral("setup-sources")};
        const QHash<QString, Section> sections{
            {QStringLiteral("first-run-home"), Section::Home},      {QStringLiteral("first-run-tasks"), Section::Tasks},
            {QStringLiteral("first-run-accounts"), Section::Customers}, {QStringLiteral("first-run-account"), Section::Customers},
            {QStringLiteral("briefing"), Section::Home},            {QStringLiteral("people"), Section::People},
            {QStringLiteral("ask-start"), Section::Ask},            {QStringLiteral("ask"), Section::Ask},
            {QStringLiteral("ask-draft"), Section::Ask},            {QStringLiteral("settings"), Section::Settings},
            {QStringLiteral("sources"), Section::Sources},          {QStringLiteral("artifacts"), Section::Archive},
            {QStringLiteral("team"), Section::Team},                {QStringLiteral("guide"), Section::Team},
            {QStringLiteral("guide-writing"), Section::Team},       {QStringLiteral("analytics"), Section::Team},
            {QStringLiteral("invite"), Section::Team},              {QStringLiteral("recipes"), Section::Recipes},
            {QStringLiteral("recipe-preview"), Section::Recipes},   {QStringLiteral("customers"), Section::Customers},
            {QStringLiteral("account"), Section::Customers},        {QStringLiteral("welcome"), Section::Home},
            {QStringLiteral("tasks"), Section::Tasks},              {QStringLiteral("glossary"), Section::Glossary},
            {QStringLiteral("prep"), Section::Prep},                {QStringLiteral("prep-quiz"), Section::Prep},
            {QStringLiteral("talking-points"), Section::Prep},
        };
        // The rows come from the program's own list of names, so a scene added there fails here,
        // by name, until it is entered in one of the two tables above.
        for (const QString &scene : DemoScenes::names()) {
            if (scene == QLatin1String("render-pill"))
                continue;
            QVERIFY2(sectionless.contains(scene) || sections.contains(scene), qPrintable(scene));
            QTest::newRow(qPrintable(scene)) << scene
                                             << (sections.contains(scene) ? MainNavigation::rawValue(sections[scene]) : QString());
        }
        // A null name stands for a start without any scene, which lands on Home.
        QTest::newRow("no scene") << QString() << MainNavigation::rawValue(Section::Home);
        // An unknown name behaves like no scene at all.
        QTest::newRow("Panel: names are case-sensitive") << QStringLiteral("Panel") << MainNavigation::rawValue(Section::Home);
    }
    void scenes() {
        QFETCH(QString, scene);
        QFETCH(QString, section);
        // Set up before anything below writes settings or opens the data folder.
        test::TestEnv env;
        // Marks a first-run scene must clear.
        Settings::setValue(QStringLiteral("firstRun.sample"), true);
        Settings::setValue(QStringLiteral("gettingStartedHidden"), true);
        Settings::setValue(QStringLiteral("sampleAccountsHidden"), true);
        // An empty name becomes "no scene", so neither the launch argument nor the service field
        // is set.
        SceneRig rig(scene.isEmpty() ? std::nullopt : std::optional<QString>(scene));
        QVERIFY(rig.start());
        QVERIFY(rig.main->window() && rig.main->window()->isVisible());
        // Recordings show no build note.
        QVERIFY(!showsText(rig.main->window(), QStringLiteral("development build")));
        // The section may be chosen on a later turn, so it is polled; until there is one it reads
        // as an empty string.
        if (!section.isEmpty())
            QTRY_COMPARE(rig.section() ? MainNavigation::rawValue(*rig.section()) : QString(), section);
        check(scene, rig);
        // A failed check inside check() returns from that function alone, so the failure has to be
        // asked for here before a picture is taken.
        if (QTest::currentTestFailed())
            return;
        // The picture shows the main window unless the scene is about another one: the panel, the
        // setup window or a sheet over the team page.
        QWidget *shot = rig.main->window();
        if (scene == QLatin1String("panel"))
            shot = rig.panel->panelWindow();
        else if (scene == QLatin1String("setup-sources"))
            shot = rig.setup->window();
        else if (auto *team = rig.shown<TeamView>(); team && (team->analyticsSheet() || team->inviteSheet()))
            shot = team->analyticsSheet() ? team->analyticsSheet() : team->inviteSheet();
        else if (auto *sheet = team ? team->findChild<GuideSheet *>() : nullptr)
            shot = sheet;
        // Time for the page's first layout, and for the sign-in splash to fade in.
        QTest::qWait(scene == QLatin1String("welcome") ? 800 : 50);
        test::saveShot(shot, QStringLiteral("demo-scene-") + (scene.isEmpty() ? QStringLiteral("none") : scene));
    }

private:
    // One branch per scene or group of scenes. Scenes without a branch, such as "settings" or
    // "glossary", pass on their section alone.
    void check(const QString &scene, SceneRig &rig) {
        AppModel &m = *rig.model;
        const QString standup = QStringLiteral("Platform standup");
        // The id of the first stored meeting with this title, or nothing.
        auto meetingTitled = [&](const QString &title) -> std::optional<QString> {
            for (const MeetingRecord &r : m.meetings()->meetings())
                if (r.title == title)
                    return r.id;
            return std::nullopt;
        };
        // Taken by prefix, so all first-run scenes share these checks: a workspace that holds the
        // sample meeting and nothing else.
        if (scene.startsWith(QLatin1String("first-run"))) {
            QCOMPARE(m.meetings()->meetings().size(), size_t(1));
            QCOMPARE(m.meetings()->meetings().front().id, SampleMeeting::id);
            QVERIFY(m.data()->workItems().empty());
            QCOMPARE(m.data()->taskStore().load().size(), size_t(0));
            // No tasks, yet the file exists: an empty list has been saved, which differs from one
            // never written.
            QVERIFY(QFileInfo::exists(m.file(QStringLiteral("tasks.json"))));
            QVERIFY(!m.people()->orgChart());
            // Opening the sample marks its step again.
            if (scene != QLatin1String("first-run-sample"))
                QVERIFY(!Settings::contains(QStringLiteral("firstRun.sample")));
            // scenes() set this to true beforehand, so false shows that the scene cleared it.
            QVERIFY(!m.settings()->gettingStartedHidden());
            if (scene == QLatin1String("first-run-sample")) {
                QCOMPARE(rig.path(), QStringList{SampleMeeting::id});
                QCOMPARE(Settings::string(QStringLiteral("openTab")), QStringLiteral("recap"));
            } else {
                QVERIFY(!Settings::contains(QStringLiteral("sampleAccountsHidden")));
            }
            // The prefix covers two scenes, "first-run-accounts" with the bare list and
            // "first-run-account" with a company open.
            if (scene.startsWith(QLatin1String("first-run-account"))) {
                auto *accounts = rig.shown<AccountsView>();
                QVERIFY(accounts);
                // Only the account scene opens the first company of the list.
                if (scene == QLatin1String("first-run-account")) {
                    QTRY_VERIFY(accounts->open().has_value());
                    QCOMPARE(accounts->open()->domain, accounts->shown()->company(0).domain);
                } else {
                    QVERIFY(!accounts->open());
                }
            }
        } else if (scene == QLatin1String("panel")) {
            // The panel may appear a little later, so its window is polled for before the live
            // meeting is checked.
            QTRY_VERIFY(rig.panel->panelWindow() && rig.panel->panelWindow()->isVisible());
            QVERIFY(m.live()->current());
            QCOMPARE(m.live()->current()->title, standup);
        } else if (scene == QLatin1String("meeting") || scene == QLatin1String("coaching")) {
            QCOMPARE(rig.path(), QStringList{*meetingTitled(standup)});
            // The tab to open is passed through the settings: "meeting" asks for the recap,
            // "coaching" for the coaching tab.
            QCOMPARE(Settings::string(QStringLiteral("openTab")), scene == QLatin1String("meeting") ? QStringLiteral("recap") : QStringLiteral("coaching"));
            QTRY_VERIFY(showsText(rig.screen(), standup));
        } else if (scene.startsWith(QLatin1String("sales"))) {
            // Builds the same call again to learn its title; the stored one is then found by that
            // title, not by id.
            const MeetingRecord call = Demo::salesCall(m.now());
            const std::optional<QString> id = meetingTitled(call.title);
            QVERIFY(id);
            QCOMPARE(rig.path(), QStringList{*id});
            // The call is in the store's folder too, not just in the list in memory.
            QVERIFY(QFileInfo::exists(m.meetings()->store().path(*id)));
            // "sales" opens on coaching and "sales-recap" on the recap, so the plain name does not
            // mean the recap as it does for "meeting".
            QCOMPARE(Settings::string(QStringLiteral("openTab")), scene == QLatin1String("sales") ? QStringLiteral("coaching") : QStringLiteral("recap"));
        } else if (scene == QLatin1String("briefing")) {
            QVERIFY(!m.calendar()->upcoming().empty());
            // The order matters: first the briefing of the next meeting has to be seen, then it
            // has to go away by itself. Polling for its end alone would also pass if it had never
            // been shown.
            QTRY_COMPARE(m.briefings()->showingBriefing(), std::optional<QString>(m.calendar()->upcoming().front().id));
            QTRY_COMPARE_WITH_TIMEOUT(m.briefings()->showingBriefing(), std::optional<QString>(), 30000);
        } else if (scene == QLatin1String("people")) {
            QCOMPARE(m.people()->orgChart()->members.size(), size_t(5));
            QVERIFY(!m.people()->people().empty());
            QCOMPARE(m.memory()->personNotes().size(), size_t(1));
            // The one note belongs to the first person in the list.
            QCOMPARE(m.memory()->personNotes().front().id, m.people()->people().front().id);
        } else if (scene == QLatin1String("ask") || scene == QLatin1String("ask-draft")) {
            const Demo::AskExchange exchange = scene == QLatin1String("ask") ? Demo::statusExchange() : Demo::draftExchange();
            // The exchange starts with its question, so the first line tells which of the two was
            // put into the chat.
            QTRY_VERIFY(!m.askChat()->chat().empty() && m.askChat()->chat().front().text == exchange.question);
        } else if (scene == QLatin1String("sources") || scene == QLatin1String("setup-sources")) {
            // Both source scenes fill in the same four servers; "setup-sources" also opens the
            // setup window at its Sources step.
            QCOMPARE(m.servers()->mcpServers().size(), 4);
            if (scene == QLatin1String("setup-sources")) {
                QVERIFY(rig.setup->window() && rig.setup->window()->isVisible());
                QCOMPARE(rig.setup->view()->step(), SetupView::Step::Sources);
            }
        } else if (scene == QLatin1String("artifacts")) {
            QCOMPARE(m.data()->archive().size(), size_t(1));
            // The artifacts page took the focus and shows the canvas.
            QTRY_VERIFY(showsText(rig.screen(), m.data()->archive().front().title));
            // The artifact names the standup as its one source, so that meeting has to be stored
            // as well.
            QCOMPARE(m.data()->archive().front().meetingIDs, QStringList{*meetingTitled(standup)});
        } else if (scene == QLatin1String("team") || scene == QLatin1String("guide") || scene == QLatin1String("guide-writing") ||
                   scene == QLatin1String("analytics") || scene == QLatin1String("invite")) {
            auto *team = rig.shown<TeamView>();
            QVERIFY(team);
            QCOMPARE(team->face(), TeamView::Face::Page);
            // Each sheet may stand in its own scene and in no other of this group, hence the check
            // for its absence in both else branches.
            if (scene == QLatin1String("analytics"))
                QTRY_VERIFY(team->analyticsSheet() && team->analyticsSheet()->isVisible());
            else
                QVERIFY(!team->analyticsSheet());
            if (scene == QLatin1String("invite"))
                QTRY_VERIFY(team->inviteSheet() && team->inviteSheet()->isVisible());
            else
                QVERIFY(!team->inviteSheet());
            if (scene == QLatin1String("guide")) {
                // The sheet shows the demo's guide with the sample text; nothing is fetched.
                GuideSheet *sheet = nullptr;
                // The assignment is part of the polled condition, so each try searches again and
                // `sheet` is set once the sheet exists.
                QTRY_VERIFY((sheet = team->findChild<GuideSheet *>()) && sheet->isVisible());
                QCOMPARE(sheet->content(), GuideSheet::Content::Showing);
                QCOMPARE(sheet->guide()->id, Demo::welcomeGuideID);
                QCOMPARE(sheet->titleText(), QStringLiteral("Welcome to ") + DemoCast::company);
                QCOMPARE(sheet->guide()->body, std::optional<QString>(GuideSheet::demoText()));
            }
            if (scene == QLatin1String("guide-writing"))
                QCOMPARE(m.guides()->teamGuides().size(), size_t(1));
        } else if (scene == QLatin1String("recipes") || scene == QLatin1String("recipe-preview") ||
                   scene == QLatin1String("customers") || scene == QLatin1String("account")) {
            // All four scenes get the same recipes, one of the user's own and at least one of the
            // team's, though two of them show accounts.
            QCOMPARE(m.recipes()->myRecipes().size(), size_t(1));
            QCOMPARE(m.recipes()->myRecipes().front().id, QStringLiteral("demo-board"));
            QCOMPARE(m.recipes()->teamRecipes().front().id, QStringLiteral("demo-cutover"));
            // Null on a page of another type, so the company checks run where the accounts page is
            // shown.
            if (auto *accounts = rig.shown<AccountsView>()) {
                QCOMPARE(accounts->companies()->rowCount(), 7);
                // "account" opens the first company of the list as shown, "customers" opens none.
                if (scene == QLatin1String("account"))
                    QTRY_VERIFY(accounts->open() && accounts->open()->domain == accounts->shown()->company(0).domain);
                else
                    QVERIFY(!accounts->open());
            }
        } else if (scene == QLatin1String("welcome")) {
            // The splash is checked twice, first as the model's state and then as a visible
            // widget, which may follow later.
            QVERIFY(m.settings()->showingSignInSplash());
            QCOMPARE(m.browserSignIn()->signInProviders().size(), 2);
            QVERIFY(!m.account()->signedIn());
            QTRY_VERIFY(rig.main->window()->view()->signInSplash() && rig.main->window()->view()->signInSplash()->isVisible());
        } else if (scene == QLatin1String("prep-quiz")) {
            auto *quiz = rig.shown<QuizView>();
            QVERIFY(quiz);
            QVERIFY(!m.briefings()->briefings().empty());
            // The quiz is tied to the first briefing, so there has to be one before its id is
            // compared.
            QTRY_VERIFY(quiz->round()->prepFor() && quiz->round()->prepFor()->id == m.briefings()->briefings().front().id);
        } else if (scene == QLatin1String("talking-points")) {
            QCOMPARE(m.briefings()->showingBriefing(), std::optional<QString>(m.briefings()->briefings().front().id));
        }
    }

private Q_SLOTS:
    void windowSize_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QSize>("size");
        // The setting is split at "x" and has to leave exactly two usable numbers; anything else
        // gives the default, 1120 by 720.
        QTest::newRow("two numbers") << "1280x800" << QSize(1280, 800);
        // Splitting gives empty, 1280, empty, 800, empty; without the empty pieces two numbers
        // remain.
        QTest::newRow("empty pieces dropped") << "x1280xx800x" << QSize(1280, 800);
        // Rounded to the nearest whole number: 1280.4 gives 1280 and 799.6 gives 800.
        QTest::newRow("decimals") << "1280.4x799.6" << QSize(1280, 800);
        QTest::newRow("one number") << "1280" << QSize(1120, 720);
        QTest::newRow("none") << "" << QSize(1120, 720);
        // Three numbers are not cut down to the first two.
        QTest::newRow("three numbers") << "1x2x3" << QSize(1120, 720);
        // "wide" is no number and drops out, which leaves 1280 and 800.
        QTest::newRow("a word among them") << "1280xwidex800" << QSize(1280, 800);
        // Without a separator the setting is one piece, "1280X800", which is no number.
        QTest::newRow("upper-case X is no separator") << "1280X800" << QSize(1120, 720);
        QTest::newRow("not finite") << "infxnan" << QSize(1120, 720);
        QTest::newRow("negative is no size") << "-1280x800" << QSize(1120, 720);
        // 1e9 is cut to 1000000 before it becomes a width; fitting it to a screen is left to
        // arrange().
        QTest::newRow("huge stays whole") << "1e9x5" << QSize(1000000, 5);
    }
    void windowSize() {
        QFETCH(QString, setting);
        QFETCH(QSize, size);
        QCOMPARE(WindowArrangement::windowSize(setting), size);
    }

    void arrange_data() {
        QTest::addColumn<std::vector<Screen>>("screens");
        QTest::addColumn<std::vector<Window>>("windows");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<Frames>("frames");
        // A screen is its usable area and its scale; this one starts 25 below the top.
        const std::vector<Screen> laptop{{QRect(0, 25, 1512, 944), 2}};
        // A window is its frame, whether it is visible and whether it is a panel. This one's 1040
        // by 700 has no effect on the results below: the size comes from the setting.
        const Window main{QRect(10, 10, 1040, 700), true, false};
        // At least 40 stays free on each side: 1512 - 80 = 1432 wide and 944 - 80 = 864 high.
        // Centred, that starts at x = 40 and y = 25 + 40 = 65.
        QTest::newRow("clamped and centred") << laptop << std::vector<Window>{main} << "1440x900"
                                             << Frames{QRect(40, 65, 1432, 864)};
        // The default size fits, so it is just centred: (1512 - 1120) / 2 = 196 and 25 + (944 -
        // 720) / 2 = 137.
        QTest::newRow("one number: the default size") << laptop << std::vector<Window>{main} << "1440"
                                                      << Frames{QRect(196, 137, 1120, 720)};
        // The width is cut to 1432 while the height of 5 is kept; 25 + 939 / 2 with the half
        // dropped puts it at 494.
        QTest::newRow("1e9x5: as wide as the screen allows") << laptop << std::vector<Window>{main} << "1e9x5"
                                                             << Frames{QRect(40, 494, 1432, 5)};
        // A panel ignores the size setting and is moved only, to 24 from the right edge and 24
        // below the top of the usable area.
        QTest::newRow("a panel keeps its size in the top right corner")
            << laptop << std::vector<Window>{{QRect(5, 5, 380, 520), true, true}} << ""
            << Frames{QRect(1512 - 380 - 24, 25 + 24, 380, 520)};
        // The result has one entry per window in the same order, and an empty entry means the
        // window is left where it is. Here only the last of the four moves.
        QTest::newRow("narrow and hidden windows stay")
            << laptop
            << std::vector<Window>{{QRect(5, 5, 280, 600), true, false}, {QRect(5, 5, 300, 90), true, true},
                                   {QRect(5, 5, 900, 600), false, false}, main}
            << "" << Frames{std::nullopt, std::nullopt, std::nullopt, QRect(196, 137, 1120, 720)};
        // Scale decides, not area: the second screen wins over the larger third one with the same
        // scale. Centred there, x is 1920 + (1280 - 1120) / 2 = 2000 and y is (800 - 720) / 2 =
        // 40.
        QTest::newRow("the sharpest screen, the first of equals")
            << std::vector<Screen>{{QRect(0, 0, 1920, 1080), 1}, {QRect(1920, 0, 1280, 800), 2},
                                   {QRect(3200, 0, 2560, 1440), 2}}
            << std::vector<Window>{main} << "" << Frames{QRect(2000, 40, 1120, 720)};
        // Without a screen there is still one entry for the window, an empty one.
        QTest::newRow("no screen: nothing moves") << std::vector<Screen>{} << std::vector<Window>{main} << ""
                                                 << Frames{std::nullopt};
    }
    void arrange() {
        QFETCH(std::vector<Screen>, screens);
        QFETCH(std::vector<Window>, windows);
        QFETCH(QString, setting);
        QFETCH(Frames, frames);
        QCOMPARE(WindowArrangement::arrange(screens, windows, setting), frames);
    }
};

} // namespace tst_demoscenes

using tst_demoscenes::TestDemoScenes;
DODUVADIV_TEST_MAIN(TestDemoScenes)
#include "tst_demoscenes.moc"
