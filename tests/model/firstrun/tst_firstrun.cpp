// The getting-started progress, the sample meeting and the steps' actions,
// on a real app model.
#include "support/TestMain.h"
#include "model/AppModel.h"

#include "base/Settings.h"
#include "calendar/CalendarService.h"
#include "records/SampleMeeting.h"
#include "records/TestRecords.h"
#include "support/AppModelRig.h"
#include "support/MemoryCalendarStore.h"

#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using GettingStarted::Step;
using Rig = test::AppModelRig;

// Makes Step known to Qt's meta-type system so that it can be the type of a column in
// stepsOpenTheirPlaces_data. The macro has to stand outside every namespace, hence the full name.
Q_DECLARE_METATYPE(doduvadiv::GettingStarted::Step)

namespace {

// A rig whose model reads a calendar held in memory.
struct CalendarRig : Rig {
    // The test and the calendar service share this one store, so a test can change the access
    // after the model is built and the model reads the new value.
    std::shared_ptr<test::MemoryCalendarStore> store = std::make_shared<test::MemoryCalendarStore>();
    std::unique_ptr<AppModel> buildWithCalendar() const {
        AppServices s = services();
        // The calendar must be in the services before the AppModel is constructed from them. The
        // service runs on the rig's own clock and is given no workspace functions.
        s.calendar = std::make_shared<CalendarService>(CalendarService::Services{.store = store, .clock = clock, .workspaces = {}, .activeWorkspace = {}});
        auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), s);
        // QVERIFY cannot be used here, because it leaves the function with a plain return and this
        // one returns a model. A start-up that does not finish is therefore only logged, and the
        // test goes on with the model as it is.
        if (!test::started(*model))
            qWarning("the app model's start-up did not finish");
        return model;
    }
};

void saveMeeting(const Rig &rig) {
    // Writes straight into the meetings folder of the rig, past any model. It has to run before
    // rig.build(), so that the model finds the meeting when it loads.
    MeetingStore(rig.env.path(QStringLiteral("meetings"))).save(test::meeting(JSON::newUUID(), {"hi"}));
}

} // namespace

class TestFirstRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theSampleStepFollowsTheSampleMeeting() {
        Rig rig;
        auto model = rig.build();
        FirstRun &firstRun = *model->firstRun();
        const MeetingRecord *sample = firstRun.sampleMeeting();
        QVERIFY(sample);
        QCOMPARE(sample->title, QStringLiteral("Sample: Platform standup"));
        QCOMPARE(sample->id, SampleMeeting::id);
        // The seeding is remembered apart from the meeting itself, which is what lets a later
        // start tell a deleted sample from one that was never made.
        QVERIFY(model->settings()->sampleMeetingSeeded());
        GettingStarted::Progress progress = firstRun.gettingStarted();
        QVERIFY(!progress.openedSample);
        QVERIFY(!progress.recordedMeeting); // the sample is not a recording
        // next() names the step to offer: Sample while the sample is unseen, and Calendar once it
        // is marked, as the end of this test shows.
        QCOMPARE(progress.next(), Step::Sample);

        // Seen once (the detail marks it): done, and later marks change nothing.
        QSignalSpy changed(&firstRun, &FirstRun::progressChanged);
        model->settings()->markFirstRun(QStringLiteral("sample"));
        model->settings()->markFirstRun(QStringLiteral("sample"));
        // Two marks, one signal: the second finds the step already marked and must not announce a
        // change.
        QCOMPARE(changed.count(), 1);
        QVERIFY(firstRun.gettingStarted().openedSample);
        QCOMPARE(firstRun.gettingStarted().next(), Step::Calendar);
    }

    void deletingTheSampleCountsAsOpenedAndItNeverComesBack() {
        Rig rig;
        {
            // The block destroys the first model before the second is built on the same rig, so
            // the second start has only what was stored to go by.
            auto model = rig.build();
            QVERIFY(model->firstRun()->sampleMeeting());
            QSignalSpy changed(model->firstRun(), &FirstRun::progressChanged);
            model->placement()->deleteMeeting(SampleMeeting::id);
            // Deleting may announce progress more than once; the test asks only that it is
            // announced at all.
            QVERIFY(changed.count() >= 1);
            QVERIFY(!model->firstRun()->sampleMeeting());
            QVERIFY(model->firstRun()->gettingStarted().openedSample);
            // The step is done although no "sample" mark was stored. It follows from the sample
            // being gone, so the mark alone does not decide openedSample.
            QVERIFY(!model->settings()->firstRunDone(QStringLiteral("sample")));
        }
        auto again = rig.build();
        // An empty list shows that the second start did not seed again, even though it found no
        // meetings, just as a first start would.
        QVERIFY(again->meetings()->meetings().empty());
        QVERIFY(again->firstRun()->gettingStarted().openedSample);
    }

    void aUserWithMeetingsHasTheSampleAndRecordingStepsDone() {
        Rig rig;
        // Saved before the build: a folder that already holds a meeting gets no sample, and that
        // meeting counts as a recording.
        saveMeeting(rig);
        auto model = rig.build();
        QVERIFY(!model->firstRun()->sampleMeeting());
        const GettingStarted::Progress progress = model->firstRun()->gettingStarted();
        QVERIFY(progress.openedSample);
        QVERIFY(progress.recordedMeeting);
        // The two are the sample and recording steps checked above, so every other step is still
        // open.
        QCOMPARE(progress.doneCount(), 2);
    }

    void storedMarksServersAndCalendarMakeTheirStepsDone() {
        CalendarRig rig;
        rig.store->access = CalendarStore::Authorization::NotDetermined;
        // Both values are stored before the model is built, in the way an earlier run would have
        // left them. The second one is text where a yes or no is expected.
        Settings::setValue(QStringLiteral("firstRun.ask"), true);
        Settings::setValue(QStringLiteral("firstRun.recipe"), QStringLiteral("junk")); // reads as not done
        auto model = rig.buildWithCalendar();
        FirstRun &firstRun = *model->firstRun();
        GettingStarted::Progress progress = firstRun.gettingStarted();
        QVERIFY(progress.askedQuestion);
        QVERIFY(!progress.ranRecipe);
        QVERIFY(!progress.calendarConnected);
        QVERIFY(!progress.connectedSource);
        QVERIFY(!progress.inTeam); // signed out
        QVERIFY(!progress.importedOrgChart);

        QSignalSpy changed(&firstRun, &FirstRun::progressChanged);
        MCPServer server;
        server.id = JSON::newUUID();
        server.name = QStringLiteral("Docs");
        server.transport = MCPServer::Transport::ofURL(QStringLiteral("http://127.0.0.1:9/mcp"));
        // The step goes by the list of servers alone. The test waits for no connection, so nothing
        // has to answer at the URL.
        model->servers()->setMCPServers({server});
        QVERIFY(changed.count() >= 1);
        QVERIFY(firstRun.gettingStarted().connectedSource);

        // Write-only or refused access is not connected; full access is.
        rig.store->access = CalendarStore::Authorization::Restricted;
        // Access is changed on the store only, without telling the model, so gettingStarted() has
        // to work this step out at each call and not from an answer kept since the start.
        QVERIFY(!firstRun.gettingStarted().calendarConnected);
        rig.store->access = CalendarStore::Authorization::FullAccess;
        QVERIFY(firstRun.gettingStarted().calendarConnected);
    }

    void demoModeSeedsNothing() {
        Rig rig;
        AppServices s = rig.services();
        // Set before the AppModel is constructed, since seeding belongs to its start-up and would
        // be over by the time a later change arrived.
        s.demo = true;
        auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), s);
        QVERIFY(test::started(*model));
        QVERIFY(!model->firstRun()->sampleMeeting());
        // The flag stays off as well, so a demo run does not use up the one-time seeding.
        QVERIFY(!model->settings()->sampleMeetingSeeded());
    }

    // Where each button takes the user; no step is marked by its button.
    void stepsOpenTheirPlaces_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("sample");
        QTest::addColumn<QString>("call");
        // The last column holds the one call the recorder should have noted, as its name and
        // argument in a single string. An empty string means that no call is expected.
        QTest::newRow("sample") << Step::Sample << true << QStringLiteral("main.show ") + SampleMeeting::id;
        QTest::newRow("sample, deleted") << Step::Sample << false << QString();
        // Without the sample there is nothing to ask about, so the step only opens the section.
        // The case with the sample is in askingAboutTheSampleStartsAFreshChatOnIt.
        QTest::newRow("ask, no sample") << Step::Ask << false << QStringLiteral("main.section Ask");
        QTest::newRow("recipe") << Step::Recipe << true << QStringLiteral("main.section Recipes");
        QTest::newRow("org chart") << Step::Org << true << QStringLiteral("main.section People");
        QTest::newRow("team") << Step::Team << true << QStringLiteral("main.section Team");
        QTest::newRow("sources") << Step::Sources << true << QStringLiteral("main.section Sources");
        // Listening needs a language model: the setup window comes instead.
        QTest::newRow("record") << Step::Record << true << QStringLiteral("setup.show 0");
    }
    void stepsOpenTheirPlaces() {
        QFETCH(Step, step);
        QFETCH(bool, sample);
        QFETCH(QString, call);
        Rig rig;
        auto model = rig.build();
        if (!sample)
            model->placement()->deleteMeeting(SampleMeeting::id);
        // Progress and the number of calls are taken after the deletion, which changes things
        // itself, so that the comparisons below show the effect of start() alone.
        const GettingStarted::Progress before = model->firstRun()->gettingStarted();
        const qsizetype calls = rig.recorder->calls.size();
        model->firstRun()->start(step);
        // Keeps only the calls made since the count: with 2 calls noted before and 1 made by
        // start(), mid(2) gives just that one.
        const QStringList made = rig.recorder->calls.mid(calls);
        QCOMPARE(made, call.isEmpty() ? QStringList() : QStringList{call});
        QCOMPARE(model->firstRun()->gettingStarted(), before);
        // No question may be sent in any of these rows, not even in the one that opens the Ask
        // section.
        QVERIFY(model->askChat()->chat().empty());
    }

    void askingAboutTheSampleStartsAFreshChatOnIt() {
        Rig rig;
        auto model = rig.build();
        AskChat &chat = *model->askChat();
        // Gives the chat an earlier conversation, so the test can tell a fresh chat from a
        // question added to the old one.
        chat.setChat({ChatLine(JSON::newUUID(), ChatLine::Role::User, QStringLiteral("an older question"), rig.clock->now(),
                               std::nullopt)});
        model->firstRun()->start(Step::Ask);
        QVERIFY(rig.recorder->calls.contains(QStringLiteral("main.section Ask")));
        // The older conversation was filed; the question was taken (without a
        // language model the answer is the set-up notice).
        QCOMPARE(chat.pastChats().size(), std::size_t(1));
        // Here the step is marked, unlike in stepsOpenTheirPlaces, because a question was really
        // sent and not just a section opened.
        QVERIFY(model->settings()->firstRunDone(QStringLiteral("ask")));
        QVERIFY(model->firstRun()->gettingStarted().askedQuestion);
        QVERIFY(!chat.chat().empty());
    }

    void theCalendarStep_data() {
        QTest::addColumn<bool>("grant");
        QTest::newRow("granted") << true;
        QTest::newRow("refused") << false;
    }
    void theCalendarStep() {
        QFETCH(bool, grant);
        CalendarRig rig;
        rig.store->access = CalendarStore::Authorization::NotDetermined;
        rig.store->grantOnRequest = grant;
        auto model = rig.buildWithCalendar();
        const qint64 revision = model->settings()->firstRunRevision();
        model->firstRun()->start(Step::Calendar);
        // The request for access is answered later, so the test waits for the revision to move. It
        // goes up by one whether access is granted or refused, which makes it a usable sign of the
        // end in both rows.
        QTRY_COMPARE_WITH_TIMEOUT(model->settings()->firstRunRevision(), revision + 1, 20000);
        QCOMPARE(rig.store->requests, 1);
        QCOMPARE(model->firstRun()->gettingStarted().calendarConnected, grant);
        // Refused: the calendar settings, in place of a message.
        QCOMPARE(rig.recorder->calls.contains(QStringLiteral("main.calendarSettings")), !grant);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
