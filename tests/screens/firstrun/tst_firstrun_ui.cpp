// The getting-started card on Home and Tasks, the sample meeting's banner in
// its detail and its tag on the meetings grid, on a real app model with a
// calendar held in memory. Pictures go to ui-shots/.
#include "support/TestMain.h"

#include "widgets/GettingStartedCard.h"
#include "widgets/SampleMeetingBanner.h"
#include "widgets/SampleTag.h"
#include "screens/home/HomeView.h"
#include "screens/meetings/MeetingCard.h"
#include "screens/meetings/MeetingDetailView.h"
#include "screens/meetings/MeetingsView.h"
#include "screens/tasks/TasksView.h"

#include "base/Settings.h"
#include "calendar/CalendarService.h"
#include "model/navigation/MainNavigation.h"
#include "model/workspace/WorkspacePlacement.h"
#include "records/SampleMeeting.h"
#include "records/TestRecords.h"
#include "support/AppModelRig.h"
#include "support/MemoryCalendarStore.h"
#include "support/UiShots.h"
#include "widgets/NamedColors.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;
using GettingStarted::Step;

// Lets the data-driven compactRows test carry this type through addColumn and QFETCH. The macro
// has to stand outside any namespace, so the type is spelled with its full name in spite of the
// using lines above.
Q_DECLARE_METATYPE(doduvadiv::GettingStarted::Progress)
Q_DECLARE_METATYPE(QList<doduvadiv::GettingStarted::Step>)

namespace {

// A fresh install: the sample meeting seeded, no calendar access yet.
struct FirstRunRig : test::AppModelRig {
    // Held by the rig and handed to the calendar service in build() as well, so a test can set the
    // access on the very store the model will read.
    std::shared_ptr<test::MemoryCalendarStore> store = std::make_shared<test::MemoryCalendarStore>();
    MainNavigation nav;
    std::unique_ptr<AppModel> model;

    // With access undecided the calendar step starts out open, and with no space chosen the Tasks
    // page is free to show its checklist. A test that wants another access changes it after this
    // and before build().
    FirstRunRig() {
        store->access = CalendarStore::Authorization::NotDetermined;
        nav.setSpace(std::nullopt);
    }
    // The body of a destructor runs before the members go, so the model is retired while the
    // navigation and the store still exist. A rig whose build() was not called has no model, hence
    // the check.
    ~FirstRunRig() {
        if (model)
            model->retire();
    }
    // Swaps the rig's usual calendar service for one over the in-memory store, then starts the
    // model. The reference it returns belongs to the rig and holds until the rig goes or build()
    // runs again.
    AppModel &build() {
        AppServices s = services();
        s.calendar = std::make_shared<CalendarService>(
            CalendarService::Services{.store = store, .clock = clock, .workspaces = {}, .activeWorkspace = {}});
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), s);
        // Only a warning: the test runs on, and a start-up that didn't finish shows up as failed
        // checks further down. Look for this line in the log first.
        if (!test::started(*model))
            qWarning("the app model's start-up did not finish");
        return *model;
    }
};

// Gives queued layout, paint and refresh work three short turns of the event loop, since work done
// in one turn may post more for the next. It waits a few milliseconds, not for a condition, so it
// doesn't suit slow background work.
template <typename View>
void settle(View &view) {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QTest::qWait(1);
    }
    view.update();
}

QStringList rowTitles(const GettingStartedCard &card) {
    QStringList out;
    for (Step s : card.listedSteps())
        out << GettingStarted::title(s);
    return out;
}

// Finds a row by its object name, "row:" followed by the step's raw value, and then the label by
// name inside it. Returns null when either isn't there, which the full card's test uses to prove
// that a done step has no detail text.
QLabel *rowLabel(const GettingStartedCard &card, Step step, const QString &name) {
    QWidget *row = card.findChild<QWidget *>(QStringLiteral("row:") + GettingStarted::rawValue(step));
    return row ? row->findChild<QLabel *>(name) : nullptr;
}

// The accent is resolved against the button's own palette, so the comparison holds in the light
// and the dark palette alike.
bool looksProminent(QPushButton *button) {
    return button->palette().color(QPalette::Button) == NamedColors::color(NamedColor::Accent, button->palette());
}

} // namespace

class TestFirstRunUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the language and number formats, so the expected texts don't depend on the machine's
    // locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void theCompactCardLeadsWithTheFirstThreeOpenSteps() {
        FirstRunRig rig;
        AppModel &model = rig.build();
        // The last argument picks the compact form: three open steps at most and a button to the
        // full list. Passing false gives the full form.
        GettingStartedCard card(model, rig.nav, true);
        card.resize(620, 300);
        card.show();
        settle(card);
        QVERIFY(card.wanted());
        QCOMPARE(card.countText(), QStringLiteral("0 of 8 done"));
        QCOMPARE(card.progressBar()->value(), 0);
        QCOMPARE(rowTitles(card), (QStringList{"Open the sample meeting", "Connect your calendar", "Record your first meeting"}));
        QCOMPARE(card.button(Step::Sample)->text(), QStringLiteral("Open"));
        QCOMPARE(card.button(Step::Calendar)->text(), QStringLiteral("Connect"));
        QCOMPARE(card.button(Step::Record)->text(), QStringLiteral("Listen"));
        // Just one button carries the accent: that of the first open step. The two below it stay
        // plain, so the card points at a single next thing to do.
        QVERIFY(looksProminent(card.button(Step::Sample)));
        QVERIFY(!looksProminent(card.button(Step::Calendar)));
        QVERIFY(!looksProminent(card.button(Step::Record)));
        QCOMPARE(rowLabel(card, Step::Sample, "detail")->text(),
                 QStringLiteral("A made-up standup with its recap, action items and jargon explained, so you can see "
                                "what you'll get after each call."));
        QCOMPARE(card.hideButton()->toolTip(), QStringLiteral("Hide the checklist"));
        test::saveShot(&card, "firstrun-card-compact-light");
        card.setPalette(test::darkPalette());
        settle(card);
        test::saveShot(&card, "firstrun-card-compact-dark");

        // "Open" opens the sample; "All Steps" goes to the full list.
        QTest::mouseClick(card.button(Step::Sample), Qt::LeftButton);
        // The recorder keeps calls in order and this reads the last one, so nothing else that is
        // recorded may come between the click and this line.
        QCOMPARE(rig.recorder->calls.last(), QStringLiteral("main.show ") + SampleMeeting::id);
        QTest::mouseClick(card.allStepsButton(), Qt::LeftButton);
        QCOMPARE(rig.nav.section(), MainNavigation::Section::Tasks);

        // The sample seen: it leaves the short card and the next open step moves in.
        model.settings()->markFirstRun(QStringLiteral("sample"));
        // Nobody tells the card about the change: it has to notice the settings by itself and
        // rebuild its rows within these few turns of the loop.
        settle(card);
        QCOMPARE(card.countText(), QStringLiteral("1 of 8 done"));
        QCOMPARE(rowTitles(card), (QStringList{"Connect your calendar", "Record your first meeting", "Ask Doduvadiv a question"}));
        QVERIFY(looksProminent(card.button(Step::Calendar)));
    }

    // Progress is filled by position, so its values must stay in the order of the steps. In "three
    // open" the third, fifth and eighth values are false, which leaves Record, Recipe and Sources.
    // In "seven done" only the sixth is false, which leaves Org.
    void compactRows_data() {
        QTest::addColumn<GettingStarted::Progress>("progress");
        QTest::addColumn<QList<Step>>("compact");
        QTest::newRow("nothing done") << GettingStarted::Progress{}
                                      << QList<Step>{Step::Sample, Step::Calendar, Step::Record};
        QTest::newRow("three open") << GettingStarted::Progress{true, true, false, true, false, true, true, false}
                                    << QList<Step>{Step::Record, Step::Recipe, Step::Sources};
        QTest::newRow("seven done") << GettingStarted::Progress{true, true, true, true, true, false, true, true}
                                    << QList<Step>{Step::Org};
        QTest::newRow("all done") << GettingStarted::Progress{true, true, true, true, true, true, true, true}
                                  << QList<Step>{};
    }
    void compactRows() {
        QFETCH(GettingStarted::Progress, progress);
        QFETCH(QList<Step>, compact);
        // The row choice is a static function of the progress alone, so these cases need no model
        // and no widget.
        QCOMPARE(GettingStartedCard::steps(progress, true), compact);
        // The full card lists every step, done or not.
        QCOMPARE(GettingStartedCard::steps(progress, false).size(), 8);
    }

    void theFullCardStrikesThroughDoneSteps() {
        FirstRunRig rig;
        // Has to come before build(), so the model starts with access already granted. That alone
        // counts the calendar step as done; with the sample marked below, the card reads 2 of 8.
        rig.store->access = CalendarStore::Authorization::FullAccess;
        AppModel &model = rig.build();
        model.settings()->markFirstRun(QStringLiteral("sample"));
        GettingStartedCard card(model, rig.nav, false);
        card.resize(640, 700);
        card.show();
        settle(card);
        QVERIFY(!card.allStepsButton());
        QCOMPARE(card.listedSteps().size(), 8);
        QCOMPARE(card.countText(), QStringLiteral("2 of 8 done"));
        QCOMPARE(card.progressBar()->value(), 2);
        for (Step done : {Step::Sample, Step::Calendar}) {
            // A done row gives up its button and its detail text and keeps a struck-through title,
            // so both lookups must come back null here.
            QVERIFY(!card.button(done));
            QVERIFY(!rowLabel(card, done, "detail"));
            QVERIFY(rowLabel(card, done, "title")->font().strikeOut());
        }
        QVERIFY(!rowLabel(card, Step::Record, "title")->font().strikeOut());
        // Sample and Calendar are done, so the accent moves down to Record, the first step still
        // open. Sources is open too but comes later and stays plain.
        QVERIFY(looksProminent(card.button(Step::Record)));
        QVERIFY(!looksProminent(card.button(Step::Sources)));
        QCOMPARE(card.button(Step::Team)->text(), QStringLiteral("Set Up"));
        test::saveShot(&card, "firstrun-card-full-light");
        card.setPalette(test::darkPalette());
        settle(card);
        test::saveShot(&card, "firstrun-card-full-dark");
    }

    // Both pages are built on one model, and hiding the list on one has to reach the other through
    // that model, not through any link between the pages.
    void hidingTheChecklistHidesItOnEveryPage() {
        FirstRunRig rig;
        AppModel &model = rig.build();
        HomeView home(model, rig.nav, ScreenTable::desktop());
        home.resize(1100, 800);
        home.show();
        TasksView tasks(model, rig.nav);
        tasks.resize(800, 900);
        tasks.show();
        settle(home);
        settle(tasks);
        // Home carries the compact form and Tasks the full one. Both must be visible before the
        // click, or the checks after it would prove nothing.
        QVERIFY(home.checklist()->compact() && home.checklist()->isVisible());
        QVERIFY(!tasks.checklist()->compact() && tasks.checklist()->isVisible());
        QVERIFY(tasks.showsChecklist());
        test::saveShot(&home, "firstrun-home");
        test::saveShot(&tasks, "firstrun-tasks");

        QTest::mouseClick(home.checklist()->hideButton(), Qt::LeftButton);
        // No settle() comes between the click and these checks: both pages have to hide their card
        // during the click itself.
        QVERIFY(!home.checklist()->isVisible());
        QVERIFY(!tasks.checklist()->isVisible());
        QVERIFY(!tasks.showsChecklist());
        QVERIFY(Settings::boolean(QStringLiteral("gettingStartedHidden")));
        // Still hidden on a page built later (after a restart too: the flag is stored).
        GettingStartedCard later(model, rig.nav, true);
        QVERIFY(later.isHidden());
    }

    void theTasksPageShowsTheChecklistOnlyForOpenTasksOfEverySpace() {
        FirstRunRig rig;
        AppModel &model = rig.build();
        TasksView tasks(model, rig.nav);
        tasks.resize(800, 900);
        tasks.show();
        settle(tasks);
        QVERIFY(tasks.checklist()->isVisible());
        tasks.setFilter(TaskRules::Filter::Done);
        QVERIFY(!tasks.checklist()->isVisible());
        // Back to open tasks first, so that the chosen space is the only thing left that can hide
        // the list in the last step.
        tasks.setFilter(TaskRules::Filter::Open);
        QVERIFY(tasks.checklist()->isVisible());
        rig.nav.setSpace(QStringLiteral("AAAAAAAA-0000-4000-8000-00000000000A"));
        QVERIFY(!tasks.checklist()->isVisible());
        QVERIFY(!tasks.showsChecklist());
    }

    void theSampleBannerDeletesTheSample() {
        FirstRunRig rig;
        AppModel &model = rig.build();
        // Puts the sample on the navigation path, so the empty path checked after the deletion
        // shows that the page was really left.
        rig.nav.openMeeting(SampleMeeting::id);
        MeetingDetailView detail(model, rig.nav, SampleMeeting::id, ScreenTable::desktop());
        detail.resize(1000, 800);
        detail.show();
        settle(detail);
        SampleMeetingBanner *banner = detail.sampleBanner();
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->message(), SampleMeetingBanner::text);
        QCOMPARE(banner->deleteButton()->text(), QStringLiteral("Delete Sample"));
        // Showing the sample's detail is what marks the step.
        QVERIFY(model.firstRun()->gettingStarted().openedSample);
        QVERIFY(model.settings()->firstRunDone(QStringLiteral("sample")));
        test::saveShot(&detail, "firstrun-sample-detail-light");
        detail.setPalette(test::darkPalette());
        settle(detail);
        test::saveShot(banner, "firstrun-sample-banner-dark");

        // One click has to undo everything: the page closes, the meeting leaves the list and its
        // file leaves the disk.
        QTest::mouseClick(banner->deleteButton(), Qt::LeftButton);
        QVERIFY(rig.nav.path().isEmpty());
        QVERIFY(!model.meetings()->find(SampleMeeting::id));
        QVERIFY(!QFile::exists(model.meetings()->store().path(SampleMeeting::id)));
        // The step stays done after the sample is gone. Otherwise the checklist would ask the user
        // to open a meeting that no longer exists.
        QVERIFY(model.firstRun()->gettingStarted().openedSample);
    }

    void aRealMeetingHasNoBannerAndNoTag() {
        FirstRunRig rig;
        AppModel &model = rig.build();
        MeetingRecord real = test::meeting(JSON::newUUID(), {"hello"});
        real.title = QStringLiteral("Pricing review");
        real.app = QStringLiteral("zoom");
        // Stored before either view is built, so both find it when they look up its id.
        model.meetings()->upsert(real);
        MeetingDetailView detail(model, rig.nav, real.id, ScreenTable::desktop());
        detail.resize(1000, 700);
        detail.show();
        settle(detail);
        // The detail view holds a banner for a real meeting too and just keeps it hidden, so the
        // test checks visibility and not a null pointer.
        QVERIFY(!detail.sampleBanner()->isVisible());

        MeetingsView grid(model, rig.nav, ScreenTable::desktop());
        grid.resize(900, 600);
        grid.show();
        settle(grid);
        MeetingCard *sampleCard = grid.card(SampleMeeting::id);
        MeetingCard *realCard = grid.card(real.id);
        QVERIFY(sampleCard && realCard);
        auto *tag = sampleCard->findChild<SampleTag *>();
        QVERIFY(tag && tag->isVisible());
        QCOMPARE(tag->text(), QStringLiteral("Sample"));
        // The real meeting's card has a tag as well, hidden. If cards stopped creating it for real
        // meetings, this line would follow a null pointer.
        QVERIFY(!realCard->findChild<SampleTag *>()->isVisible());
        test::saveShot(&grid, "firstrun-grid-light");
        grid.setPalette(test::darkPalette());
        settle(grid);
        test::saveShot(&grid, "firstrun-grid-dark");
    }
};

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// after it, as the next line does.
DODUVADIV_TEST_MAIN(TestFirstRunUi)
#include "tst_firstrun_ui.moc"
