// The demo seed on a real app model: the made-up week it writes into a fresh
// workspace and into one that has meetings, the team it signs in to, and what
// the model shows in demo mode instead of asking the account server.
#include "devmodes/DemoRig.h"
#include "support/TestMain.h"

#include "model/navigation/MainNavigation.h"
#include "model/team/TeamPageModels.h"
#include "model/workspace/LocalWorkspaces.h"
#include "screens/team/TeamView.h"

#include "demo/DemoCast.h"
#include "demo/DemoServerRecords.h"
#include "demo/DemoTeam.h"
#include "widgets/ScreenTable.h"

#include <QDialog>
#include <QDir>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

namespace tst_demoseed {

// Reads the folder on disk rather than the model, so a test can tell a meeting that was stored
// from one held only in memory. Files in subfolders are not counted.
QStringList meetingFiles(const test::TestEnv &env) {
    return QDir(env.path(QStringLiteral("meetings"))).entryList({QStringLiteral("*.json")}, QDir::Files);
}

// Keeps the order of the list it is given, so comparing its result also fixes the order in which
// the spaces are stored, not just which ones exist.
QStringList spaceNames(const std::vector<Space> &spaces) {
    QStringList names;
    for (const Space &s : spaces)
        names << s.name;
    return names;
}

// The three ways to find no space stay apart, so a failed comparison says what went wrong: nullopt
// for a meeting without a space, "?" for a space ID that no space has, and "missing" when no
// meeting has the title. The first meeting with the title decides.
std::optional<QString> spaceOf(AppModel &model, const QString &title) {
    for (const MeetingRecord &m : model.meetings()->meetings())
        if (m.title == title) {
            if (!m.spaceID)
                return std::nullopt;
            for (const Space &s : model.data()->spaces())
                if (s.id == *m.spaceID)
                    return s.name;
            return QStringLiteral("?");
        }
    return QStringLiteral("missing");
}

class TestDemoSeed : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshWorkspaceThenSecondLaunch() {
        // The rig outlives the inner block, so the model built after that block works on the same
        // folder as the first one. This is what makes it a second launch.
        test::DemoRig rig;
        {
            auto model = rig.buildDemo();
            // Building the demo model seeds nothing by itself. Without this check, the counts
            // below could not be put down to seedDemo().
            QVERIFY(model->meetings()->meetings().empty());
            // Connected before the seed runs, so the count of two covers only the profile changes
            // that seedDemo() announces.
            QSignalSpy profile(model->data(), &WorkspaceData::profileChanged);
            model->seedDemo();
            QCOMPARE(profile.count(), 2);
            QCOMPARE(model->data()->profile().role, QStringLiteral("Engineering manager"));
            QCOMPARE(model->dailyReview()->dailyReviews().size(), size_t(1));
            QCOMPARE(model->calendar()->upcoming().size(), size_t(3));

            // The first calendar meeting's preparation, with its deck first in the archive.
            const std::vector<MeetingBriefing> &briefings = model->briefings()->briefings();
            QCOMPARE(briefings.size(), size_t(1));
            QCOMPARE(briefings.front().id, QStringLiteral("demo-1"));
            QVERIFY(briefings.front().talkingPoints && briefings.front().sources);
            QCOMPARE(briefings.front().quiz.value_or(std::vector<Quiz::Question>{}).size(), size_t(3));
            QCOMPARE(model->data()->archive().size(), size_t(1));
            QCOMPARE(briefings.front().deckID, std::optional<QString>(model->data()->archive().front().id));
            QCOMPARE(model->data()->archive().front().kind, ArchiveItem::Kind::Presentation);
            QCOMPARE(model->practice()->quizHistory().size(), size_t(4));
            QCOMPARE(model->practice()->quizProgress().size(), 4);
            QVERIFY(model->practice()->studyGuide());

            // The fresh workspace's week.
            QCOMPARE(meetingFiles(rig.env).size(), 4);
            QCOMPARE(model->meetings()->meetings().size(), size_t(4));
            QCOMPARE(model->meetings()->meetings().back().title, QStringLiteral("Platform standup"));
            // The order matters here too: "Planning" has to come before "Platform team".
            QCOMPARE(spaceNames(model->data()->spaces()), (QStringList{"Planning", "Platform team"}));
            QCOMPARE(spaceOf(*model, QStringLiteral("Platform standup")), std::optional<QString>("Platform team"));
            QCOMPARE(spaceOf(*model, QStringLiteral("Q4 planning")), std::optional<QString>("Planning"));
            QCOMPARE(spaceOf(*model, QStringLiteral("Design review: checkout")),
                     std::optional<QString>("Platform team"));
            const std::vector<SavedChat> &chats = model->askChat()->pastChats();
            QCOMPARE(chats.size(), size_t(4));
            for (const SavedChat &c : chats)
                QCOMPARE(c.lines.size(), size_t(2));
            // The seeded chats run from newest to oldest. The strict comparison of the two ends
            // also fails if all four chats share one date.
            QVERIFY(chats.front().date > chats.back().date);
            const std::vector<WorkItem> &tasks = model->data()->workItems();
            QCOMPARE(tasks.size(), size_t(5));
            // Together with the next check this fixes the layout of the five tasks: exactly one is
            // done and it is the last, so the first four are open.
            QCOMPARE(std::count_if(tasks.begin(), tasks.end(), [](const WorkItem &t) { return t.done; }), 1);
            QVERIFY(tasks.back().done);
            model->retire();
            // The second model reads the same folder, so the task writes have to be finished
            // before this block ends. Otherwise the checks on the loaded tasks could meet an old
            // or absent list.
            model->data()->taskStore().waitForWrites();
        }

        // A second demo launch reads what the first stored, adds a second deck
        // and leaves the meetings, spaces, chats and tasks as they are.
        auto again = rig.buildDemo();
        // These checks come before the second seedDemo() call, so they show what was loaded from
        // disk and not what a new seed put there.
        QCOMPARE(again->meetings()->meetings().size(), size_t(4));
        QCOMPARE(again->data()->spaces().size(), size_t(2));
        QCOMPARE(again->askChat()->pastChats().size(), size_t(4));
        QCOMPARE(again->data()->workItems().size(), size_t(5));
        QCOMPARE(again->data()->profile().role, QStringLiteral("Engineering manager"));
        // Taken as a copy before the second seed, because the new deck then takes the first place
        // in the archive.
        const QString firstDeck = again->data()->archive().at(0).id;
        again->seedDemo();
        QCOMPARE(meetingFiles(rig.env).size(), 4);
        QCOMPARE(again->data()->spaces().size(), size_t(2));
        QCOMPARE(again->askChat()->pastChats().size(), size_t(4));
        QCOMPARE(again->data()->workItems().size(), size_t(5));
        // Loaded through the store, so the checks see the decks as they were written. Both have
        // the same title and only their IDs tell them apart: the new deck is at 0 and the first
        // launch's deck has moved to 1.
        const std::vector<ArchiveItem> decks = again->data()->archiveStore().load();
        QCOMPARE(decks.size(), size_t(2));
        QCOMPARE(decks.at(0).title, decks.at(1).title);
        QCOMPARE(decks.at(1).id, firstDeck);
        QVERIFY(decks.at(0).id != firstDeck);
        // The briefing has to follow the newest deck. An ID left over from the first launch would
        // still name an existing deck, so only this comparison would notice it.
        QCOMPARE(again->briefings()->briefings().front().deckID, std::optional<QString>(decks.at(0).id));
    }

    // The user's own folder: only the profile, the in-memory preparation and one deck change.
    void workspaceWithMeetings() {
        test::DemoRig rig;
        auto model = rig.buildDemo();
        MeetingRecord own(JSON::newUUID(), QStringLiteral("Budget sync"), QStringLiteral("Zoom"), rig.clock->now(),
                          rig.clock->now().addSecs(600), {}, {}, {}, std::nullopt, QStringLiteral("Call ended"));
        // One meeting of the user's own is enough to hold back the sample week. It has to be in
        // the model before seedDemo() runs, or the workspace would count as fresh and get four
        // meetings.
        model->meetings()->upsert(own);
        Space mine = Space::makeNew();
        mine.name = QStringLiteral("Mine");
        model->workspaceItems()->addSpace(mine);
        model->workspaceItems()->addTask(WorkItem(JSON::newUUID(), QStringLiteral("Send the budget"), QString(),
                                                  std::nullopt, WorkItem::Priority::Normal, own.id, own.title,
                                                  std::nullopt, rig.clock->now(), false, std::nullopt));
        // Copies, not references: a reference would follow whatever the seed changed, and the
        // comparisons below would then compare each list with itself.
        const std::vector<Space> spaces = model->data()->spaces();
        const std::vector<WorkItem> tasks = model->data()->workItems();
        const std::vector<SavedChat> chats = model->askChat()->pastChats();

        model->seedDemo();
        // Checked in memory and then on disk, so a sample meeting that was only written to the
        // folder, or only added to the list, would be noticed as well.
        QCOMPARE(model->meetings()->meetings().size(), size_t(1));
        QCOMPARE(meetingFiles(rig.env).size(), 1);
        QCOMPARE(model->data()->spaces(), spaces);
        QCOMPARE(model->data()->workItems(), tasks);
        QCOMPARE(model->askChat()->pastChats(), chats);
        QCOMPARE(model->data()->profile().role, QStringLiteral("Engineering manager"));
        QCOMPARE(model->data()->archive().size(), size_t(1));
        QCOMPARE(model->briefings()->briefings().size(), size_t(1));
    }

    void team_data() {
        QTest::addColumn<QString>("scene"); // empty: none
        QTest::addColumn<int>("guides");
        QTest::addColumn<bool>("writing");
        QTest::newRow("no scene") << QString() << 2 << false;
        QTest::newRow("team") << "team" << 2 << false;
        // While a guide is being written, the team has one finished guide and an entry among the
        // guides in progress. The other rows have two finished guides and no such entry.
        QTest::newRow("guide-writing") << "guide-writing" << 1 << true;
        QTest::newRow("guide") << "guide" << 2 << false;
    }
    void team() {
        QFETCH(QString, scene);
        QFETCH(int, guides);
        QFETCH(bool, writing);
        test::DemoRig rig;
        // A table column of type QString cannot hold "no value", so the empty string stands for it
        // and is turned into nullopt here. The first row thus builds the demo without a scene.
        auto model = rig.buildDemo(scene.isEmpty() ? std::nullopt : std::optional<QString>(scene));
        model->seedDemo();
        // Another team's terms stay as they are.
        model->glossary()->setTerms(QStringLiteral("0123456789abcdef"), {});
        model->seedDemoTeam();

        const QString id = Demo::teamWorkspaceID;
        QCOMPARE(Settings::value(TeamState::activeTeamKey).toString(), id);
        QVERIFY(!model->settings()->showingSignInSplash());
        QCOMPARE(LocalWorkspaces::all().front().name, Demo::teamWorkspaceName());
        QCOMPARE(LocalWorkspaces::all().front().email, std::optional<QString>(Demo::teamAccountEmail()));
        QVERIFY(model->teams()->teams());
        QCOMPARE(model->teams()->openTeam()->members.size(), size_t(6));
        QCOMPARE(model->teams()->memberRows()->rowCount(), 6);
        QCOMPARE(model->inbox()->inbox()->notifications.size(), size_t(2));
        QCOMPARE(model->inbox()->assigned().size(), size_t(1));
        QCOMPARE(model->glossary()->teamGlossary().value(id).size(), size_t(7));
        QVERIFY(model->glossary()->teamGlossary().contains(QStringLiteral("0123456789abcdef")));
        QCOMPARE(model->guides()->teamGuides().size(), size_t(guides));
        QCOMPARE(model->guides()->writingGuides().contains(id), writing);
        QCOMPARE(model->people()->orgChart()->members.size(), size_t(7));
        // The team's next meetings replace the seed's calendar list.
        QCOMPARE(model->calendar()->upcoming().size(), size_t(2));
        QCOMPARE(model->calendar()->upcoming().front().id, QStringLiteral("u1"));
        if (scene == QStringLiteral("guide"))
            QTRY_COMPARE_WITH_TIMEOUT(model->guides()->openGuide(), std::optional<QString>(Demo::welcomeGuideID), 20000);
        else
            QCOMPARE(model->guides()->openGuide(), std::nullopt);
    }

    // The Team page lists the demo's shared recaps and rules without a server.
    void teamPage() {
        test::DemoRig rig;
        auto model = rig.buildDemo(QStringLiteral("team"));
        // Called without seedDemo(), so the Team page has to find all it lists in the team seed
        // alone.
        model->seedDemoTeam();
        MainNavigation nav;
        app::TeamView view(*model, nav, app::ScreenTable::desktop());
        // Runs the event loop until the load has finished, so the checks below see the page's
        // final state, with its loading flag cleared.
        QCoro::waitFor(view.load());
        QCOMPARE(view.state()->recaps()->rowCount(), 6);
        QVERIFY(view.state()->rulesRecord());
        QCOMPARE(view.state()->rulesRecord()->rules.size(), size_t(2));
        QVERIFY(!view.state()->loading());
    }

    void welcomeSceneChangesNothing() {
        test::DemoRig rig;
        auto model = rig.buildDemo(QStringLiteral("welcome"));
        // The call is made on purpose: in the welcome scene seedDemoTeam() has to return without
        // signing in, so no active team is stored and the teams, assigned items and org chart stay
        // unset.
        model->seedDemoTeam();
        QVERIFY(!Settings::contains(TeamState::activeTeamKey));
        QVERIFY(!model->teams()->teams());
        QVERIFY(model->inbox()->assigned().empty());
        QVERIFY(!model->people()->orgChart());
    }

    // What the model shows in demo mode instead of what the account server,
    // the calendar or a language model would give.
    void standIns_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<int>("companies");
        QTest::newRow("team") << "team" << 7;
        // In this scene the same seeding must leave the company list empty, which is why the
        // checks on the first company below are conditional.
        QTest::newRow("first-run-accounts") << "first-run-accounts" << 0;
    }
    void standIns() {
        QFETCH(QString, scene);
        QFETCH(int, companies);
        test::DemoRig rig;
        auto model = rig.buildDemo(scene);
        // No sample meeting joins the demo's.
        QVERIFY(model->meetings()->meetings().empty());
        model->seedDemo();
        model->seedDemoTeam();

        const std::vector<CustomerCalls::Company> &listed = model->accounts()->customerCompanies();
        QCOMPARE(int(listed.size()), companies);
        // front() on an empty vector is undefined, so the row with no companies must not get in
        // here.
        if (companies > 0) {
            QCOMPARE(listed.front().domain, DemoCast::largestCustomer().domain);
            // Ties the company list to the seeded meetings: the first meeting ID of the first
            // company has to be one that the model can find.
            QVERIFY(model->meetings()->find(listed.front().meetingIDs.value(0)));
        }

        QCoro::waitFor(model->insights()->loadTeamReport(4));
        QVERIFY(model->insights()->teamReport());
        // The seed writes only four meetings into a fresh workspace, so a total of 246 shows that
        // the report is the demo's own and is not counted from the local meetings.
        QCOMPARE(model->insights()->teamReport()->totals.meetings, 246);
        QCOMPARE(model->insights()->teamReportProblem(), std::nullopt);

        // The loads leave the seeded team alone, and the calendar keeps the demo's meetings.
        QCoro::waitFor(model->teams()->loadTeams());
        QCoro::waitFor(model->inbox()->loadInbox());
        QCoro::waitFor(model->glossary()->loadTeamGlossary());
        QCoro::waitFor(model->guides()->loadGuides());
        // This call is not awaited. The checks below expect the calendar to be unchanged and no
        // load to be under way straight after it.
        model->calendar()->refreshUpcoming(true);
        QVERIFY(model->teams()->teams());
        QCOMPARE(model->inbox()->inbox()->notifications.size(), size_t(2));
        QCOMPARE(model->glossary()->teamGlossary().value(Demo::teamWorkspaceID).size(), size_t(7));
        QCOMPARE(model->guides()->teamGuides().size(), size_t(2));
        QCOMPARE(model->calendar()->upcoming().front().id, QStringLiteral("u1"));
        QVERIFY(!model->calendar()->loadingUpcoming());
        // Either state will do: no timer was ever made, or one exists but is stopped. A running
        // timer would mean that demo mode keeps asking for team news.
        QVERIFY(!model->inbox()->teamTimer() || !model->inbox()->teamTimer()->isActive());
        QCOMPARE(model->teams()->teamProblem(), std::nullopt);
    }
};

} // namespace tst_demoseed

using tst_demoseed::TestDemoSeed;

// The macro takes the bare class name, hence the using declaration above. Q_OBJECT stands in a
// source file, so the .moc file has to be included after the class.
DODUVADIV_TEST_MAIN(TestDemoSeed)
#include "tst_demoseed.moc"
