// The Home section on a real app model seeded with a small workspace:
// header and strip, each section's rows and texts, the row actions (hide a
// deadline, "I know this", the status menu, Start, Brief me, Prep, join),
// the briefing sheet, "Review now", the ask box, the space filter, narrow
// windows, bad input and live traffic. Pictures go to ui-shots/.
#include "support/TestMain.h"
#include "HomeRig.h"

#include "screens/home/CoachingCallout.h"
#include "widgets/ClampedText.h"
#include "widgets/ClickArea.h"
#include "screens/home/DeadlineRow.h"
#include "screens/home/HomeAskBox.h"
#include "screens/home/HomeSections.h"
#include "widgets/HomeTaskRow.h"
#include "widgets/LazyRows.h"
#include "screens/home/UpcomingRow.h"

#include "hints/HintEvent.h"
#include "richtext/ComposerField.h"
#include "widgets/HomeColors.h"
#include "widgets/HomeSectionHeader.h"
#include "widgets/Symbols.h"
#include "widgets/HoverButton.h"
#include "widgets/LinkOpener.h"
#include "widgets/ScoreBadge.h"
#include "widgets/SplitColumns.h"
#include "widgets/SpringFade.h"

#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_homeview {

using test::HomeRig;

// The cast is unchecked, so the caller must name the widget type this stack really holds. The
// order is that of liveWidgets(), which the tests use as the order on the page.
template <typename Row>
QList<Row *> rowsOf(LazyRows *stack) {
    QList<Row *> out;
    for (QWidget *w : stack->liveWidgets())
        out << static_cast<Row *>(w);
    return out;
}

// Reads the terms off the widgets and not the model, so a comparison covers both the choice of
// words and their order on screen.
QStringList wordTerms(HomeView &view) {
    QStringList out;
    for (WordRow *row : rowsOf<WordRow>(view.wordsSection()->rows()))
        out << row->termText();
    return out;
}

// Like wordTerms(), this reads the rows themselves, top to bottom, so it also checks the display
// order.
QStringList taskTitles(HomeView &view) {
    QStringList out;
    for (HomeTaskRow *row : rowsOf<HomeTaskRow>(view.tasksSection()->rows()))
        out << row->titleText();
    return out;
}

// Matches the whole visible text and returns null when there is no such entry. Tests use the null
// to prove that an entry is absent, so a caller that goes on to use the action needs an entry that
// exists.
QAction *menuItem(QMenu *menu, const QString &text) {
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Each test makes its own rig and view, with the rig declared first so that the view is destroyed
// before the model and navigation it works on. What outlasts a test is process-wide: the time zone
// and locale set once at the start, and the link opener that cleanup() resets.
class TestHomeView : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        // Seeded deadlines are local midnights while the rig's now is in UTC; with the zone fixed
        // the two agree, and "Thu" or "in 10 days" do not depend on the machine. tzset() makes the
        // C library take up the new value.
        qputenv("TZ", "UTC");
        tzset();
        // The expected day and month names are in US English, whatever the machine's own locale
        // is.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The opener is shared by the whole process, and a test's opener may capture its local
    // variables. Left in place, it would refer to a list that is gone.
    void cleanup() { LinkOpener::setOpener({}); }

    void thePageReadsTheWorkspace() {
        HomeRig rig;
        rig.seeded();
        rig.showUpcoming();
        auto view = rig.view();
        // Noon counts as afternoon, and of the padded seeded name just the first word is used.
        QCOMPARE(view->greeting(), "Good afternoon, Ada");
        QCOMPARE(view->dateLine(), "Monday, Dec 14");
        // The figures follow from the seed: two meetings of 60 and 15 minutes are 1.25 hours,
        // shown as 1.3; 6 + 1 hints make seven terms; two of the five tasks are done.
        QCOMPARE(view->stripTexts(), QStringList({"2 meetings", "1.3h in calls", "7 new terms", "2/5 tasks"}));
        QCOMPARE(view->stripTooltips().first(), "Meetings in the last 7 days");
        QVERIFY(!view->columns()->stacked());

        // Up next: two rows; the join link only for an address the opener takes.
        QTRY_COMPARE(view->upNext()->rows()->rowCount(), 2);
        auto upcoming = rowsOf<UpcomingRow>(view->upNext()->rows());
        QCOMPARE(upcoming[0]->dayText(), "today");
        // Attendees are seeded as bare addresses, so the names come from the part before the @,
        // with the dot in bob.smith read as a space.
        QCOMPARE(upcoming[0]->detailText(), "Ann, Bob Smith");
        // isVisibleTo() asks whether the link would show if its row did, so the answer does not
        // depend on the row being on screen.
        QVERIFY(upcoming[0]->joinLink()->isVisibleTo(upcoming[0]));
        QVERIFY(!upcoming[1]->joinLink()->isVisibleTo(upcoming[1])); // javascript: is not a link
        QCOMPARE(upcoming[1]->dayText(), "tomorrow");
        // The call has the title of yesterday's recorded meeting, and the pricing deck task from
        // that meeting is still open.
        QCOMPARE(upcoming[1]->detailText(), "Ann, Bob Smith \u00B7 1 related meetings \u00B7 1 open tasks");
        QCOMPARE(view->upNext()->header()->trailing(), std::optional<QString>("Calendar"));
        QVERIFY(view->upNext()->header()->link());
        QList<QUrl> opened;
        // Records the address and reports success, so the click below opens no browser.
        LinkOpener::setOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        upcoming[0]->joinLink()->click();
        QCOMPARE(opened, QList<QUrl>{QUrl("https://meet.google.com/abc-defg-hij")});
        // A join address from elsewhere (a hosted calendar's reply) shows only when the opener takes it.
        for (const auto &[address, shown] : std::vector<std::pair<QString, bool>>{
                 {"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {"not a url", false},
                 {"https://zoom.us/j/1", true}}) {
            // Takes over a real row's event and changes just the address, so the address alone
            // decides whether the link shows.
            UpcomingMeeting e = upcoming[0]->event();
            e.joinURL = address;
            UpcomingRow row(*rig.model, rig.nav, e);
            QCOMPARE(row.joinLink()->isVisibleTo(&row), shown);
        }

        // Deadlines: soonest first, the passed one still listed.
        auto deadlines = rowsOf<DeadlineRow>(view->deadlinesSection()->rows());
        QCOMPARE(deadlines.size(), 3);
        // Seeded last of the three, yet listed first because it fell due on December 13, the day
        // before now.
        QCOMPARE(deadlines[0]->whatText(), "Send the price sheet");
        QCOMPARE(deadlines[0]->dayText(), "passed");
        // Three days ahead is named by its weekday, while the one ten days ahead is given as a
        // count of days.
        QCOMPARE(deadlines[1]->dayText(), "Thu");
        QCOMPARE(deadlines[2]->dateText(), "Dec 24");
        QCOMPARE(deadlines[2]->dayText(), "in 10 days");
        // This is the one deadline seeded with the kind "customer" and with a person, hence also
        // the name ahead of the meeting title below.
        QVERIFY(deadlines[2]->customerShown());
        QCOMPARE(deadlines[2]->detailText(), "Dana \u00B7 Pricing review");
        QCOMPARE(deadlines[1]->detailText(), "Pricing review");
        QCOMPARE(view->deadlinesSection()->header()->trailing(), std::nullopt);

        // Tasks: display order, captions, the open count.
        QCOMPARE(taskTitles(*view), QStringList({"Send the pricing deck", "Reply to Dana", "Book the offsite"}));
        auto tasks = rowsOf<HomeTaskRow>(view->tasksSection()->rows());
        // The parts come in a fixed order: priority, stage, meeting, space, due date. The space is
        // named because the page is not filtered to one.
        QCOMPARE(tasks[0]->metaText(), QStringList({"High priority", "In review", "Pricing review", "Acme", "Due tomorrow"})
                                           .join(HomeRules::metaSeparator));
        // The seeded due text "December 10" is read as a date four days back. An overdue date has
        // its own text, so the caption checked next stays empty instead of repeating it.
        QCOMPARE(tasks[1]->overdueText(), std::optional<QString>("Overdue \u00B7 Thu, Dec 10"));
        QCOMPARE(tasks[1]->metaText(), QString());
        QCOMPARE(tasks[2]->overdueText(), std::nullopt);
        QCOMPARE(view->tasksSection()->header()->trailing(), std::optional<QString>("3 open"));

        // Right column: recap, coaching, what was learned, words.
        QVERIFY(view->latestRecapShown());
        // The pricing review is the newer of the two meetings and the one seeded with a summary.
        QCOMPARE(view->latestRecap()->titleText(), "Pricing review");
        QCOMPARE(view->latestRecap()->header()->trailing(), std::optional<QString>("yesterday"));
        CoachingCallout *callout = view->coachingSection()->callout();
        QVERIFY(callout);
        QCOMPARE(callout->ratingText(), "Good");
        QCOMPARE(callout->badge()->score(), 72);
        QCOMPARE(callout->question()->text(), "\u201CHow will the price change land with our biggest customers?\u201D");
        // The seeded review holds two improvements and the card shows the first; the other one is
        // the text "never shown".
        QCOMPARE(callout->improve()->text(), "Lead with the number before the story.");
        QCOMPARE(view->learnedSection()->header()->trailing(), std::optional<QString>("yesterday"));
        // Three terms are the two in the review's terms plus the one it researched.
        QCOMPARE(view->learnedSection()->countsText(), "1 fact remembered \u00B7 3 terms clarified");
        QCOMPARE(view->learnedSection()->lessonsToggle()->text(), "How hints and answers will change (2)");
        QVERIFY(!view->learnedSection()->lessonsOpen());
        // The lessons start folded, so their texts are read after the toggle has been clicked.
        view->learnedSection()->lessonsToggle()->click();
        QCOMPARE(view->learnedSection()->lessonTexts(),
                 QStringList({"\u2022 Skip hints for ARR.", "\u2022 Answer pricing questions with numbers."}));
        // Four of the seeded hints fit on the page, in the order 95, 94, 93, 92 of the numbers
        // they were seeded with.
        QCOMPARE(wordTerms(*view), QStringList({"ARR", "Churn cohort", "NRR", "Seat expansion"}));
        // The strip counts seven new terms, but this header says 6, and it still says 6 in
        // iKnowThisTakesTheWordAway() once a word has been taken out.
        QCOMPARE(view->wordsSection()->header()->trailing(), std::optional<QString>("6 in all"));
        test::saveShot(view.get(), "home-light");
        view->setPalette(test::darkPalette());
        QApplication::processEvents();
        test::saveShot(view.get(), "home-dark");
        // A switch at run time reaches what style sheets and drawn marks hold.
        QCOMPARE(view->askBox()->composer()->palette().color(QPalette::PlaceholderText),
                 test::darkPalette().color(QPalette::PlaceholderText));
        QPushButton *coachingTitle = view->coachingSection()->callout()->titleButton();
        // A style sheet holds the colour as text, so it follows a palette change only if the card
        // writes it anew. Finding the dark colour's name in it proves that it did.
        QVERIFY(coachingTitle->styleSheet().contains(HomeColors::color(HomeColor::Text, test::darkPalette()).name()));
    }

    void aSpaceFiltersThePage() {
        HomeRig rig;
        rig.seeded();
        auto view = rig.view();
        // The filter is set with the page already open, so the checks wait for the page to follow
        // the navigation.
        rig.nav.setSpace(HomeRig::space);
        QTRY_COMPARE(view->dateLine(), "Monday, Dec 14 \u00B7 Acme");
        // Only the pricing review and its task carry the space: 60 minutes, six hints and one open
        // task. The done tasks have no space, hence 0/1 and not 2/1.
        QCOMPARE(view->stripTexts(), QStringList({"1 meeting", "1.0h in calls", "6 new terms", "0/1 tasks"}));
        QCOMPARE(taskTitles(*view), QStringList{"Send the pricing deck"});
        auto tasks = rowsOf<HomeTaskRow>(view->tasksSection()->rows());
        // The same task as on the unfiltered page, but without "Acme": the space is left out when
        // the page is already limited to it.
        QCOMPARE(tasks[0]->metaText(),
                 QStringList({"High priority", "In review", "Pricing review", "Due tomorrow"}).join(HomeRules::metaSeparator));
        // The stored review was saved without a space, so it must not appear here as this space's
        // own.
        QCOMPARE(view->learnedSection()->emptyText(),
                 "Nothing learned from this space's meetings yet. Each space gets its own review, from its own meetings.");
        // This test does not call showUpcoming(), so there is nothing to list.
        QCOMPARE(view->upNext()->emptyText(), AppModelCalendar::nothingNote); // the calendar's own note
        test::saveShot(view.get(), "home-space");
        // The space is deleted: the date stands alone.
        rig.model->data()->setSpaces({});
        // The navigation still holds the deleted space's id, so the page has to cope with an id
        // that no longer has a name.
        QTRY_COMPARE(view->dateLine(), "Monday, Dec 14");
    }

    void aNarrowWindowStacksTheColumns() {
        HomeRig rig;
        rig.seeded();
        auto view = rig.view({700, 900});
        // At 700 pixels wide the columns go one above the other; the first test checks that they
        // stand side by side at the default 1180.
        QTRY_VERIFY(view->columns()->stacked());
        QWidget *left = view->columns()->itemAt(0)->widget();
        QWidget *right = view->columns()->itemAt(1)->widget();
        QCOMPARE(left->width(), right->width());
        // Stacked, the right column starts 28 pixels below the end of the left one, so this number
        // has to change along with the layout's spacing.
        QCOMPARE(right->y(), left->y() + left->height() + 28);
        test::saveShot(view.get(), "home-narrow");
    }

    void anEmptyWorkspaceExplainsEachSection() {
        HomeRig rig;
        // build() without seeded() gives a model with no meetings, tasks or daily review.
        rig.build();
        Settings::setValue(QStringLiteral("transcribeMic"), false);
        Settings::setValue(QStringLiteral("learnDaily"), false);
        auto view = rig.view();
        QCOMPARE(view->greeting(), "Good afternoon");
        // With nothing to count, the strip still shows its four figures as zeros, including 0/0
        // for tasks.
        QCOMPARE(view->stripTexts(), QStringList({"0 meetings", "0.0h in calls", "0 new terms", "0/0 tasks"}));
        QVERIFY(!view->latestRecapShown());
        QCOMPARE(view->deadlinesSection()->emptyText(),
                 "Launches, milestones and dates promised to customers show up here when they're said in a meeting.");
        QCOMPARE(view->tasksSection()->emptyText(), "You're clear. Tasks for you show up here after each meeting.");
        // With no open tasks the header has no count at all, not "0 open", though its link stays.
        QCOMPARE(view->tasksSection()->header()->trailing(), std::nullopt);
        QVERIFY(view->tasksSection()->header()->link());
        // The values above went to the stored settings after the model was built, so the model's
        // own settings object is set as well. settle() then derives the page again before the
        // texts are read.
        rig.model->settings()->setTranscribeMic(false);
        rig.model->settings()->setLearnDaily(false);
        HomeRig::settle(*view);
        QCOMPARE(view->coachingSection()->emptyText(),
                 "Turn on \u201CTranscribe my microphone\u201D in Profile & Settings to get feedback on your answers.");
        QCOMPARE(view->learnedSection()->emptyText(),
                 "Turn on \u201CLearn from each day\u201D in Profile & Settings so Doduvadiv improves from your meetings.");
        QCOMPARE(view->wordsSection()->emptyText(), "New terms from your meetings appear here until you mark them known.");
        test::saveShot(view.get(), "home-empty");
    }

    void iKnowThisTakesTheWordAway() {
        HomeRig rig;
        rig.seeded();
        auto view = rig.view();
        auto rows = rowsOf<WordRow>(view->wordsSection()->rows());
        QCOMPARE(rows.size(), 4);
        // The button is hidden by its opacity and keeps its place in the row, so it can be clicked
        // here without a pointer over the row.
        QCOMPARE(rows[1]->knowButton()->opacity(), 0.0); // outside a hovered row: transparent, in place
        QVERIFY(rows[1]->knowButton()->isVisibleTo(rows[1]));
        rows[1]->knowButton()->click();
        // "Churn cohort" leaves and the fifth hint, "CAC payback", moves up, so the list is four
        // long again.
        QTRY_COMPARE(wordTerms(*view), QStringList({"ARR", "NRR", "Seat expansion", "CAC payback"}));
        QCOMPARE(rowsOf<WordRow>(view->wordsSection()->rows()).first(), rows[0]); // the others keep their widgets
        // Known terms are kept in normalized form, so a lookup has to normalize the word first.
        QVERIFY(rig.model->data()->profile().knownTerms.contains(UserProfile::normalize(QStringLiteral("Churn cohort"))));
        QCOMPARE(view->wordsSection()->header()->trailing(), std::optional<QString>("6 in all")); // seven unknown terms
        test::saveShot(view->wordsSection(), "home-words");
    }

    void hidingADeadline() {
        HomeRig rig;
        rig.seeded();
        auto view = rig.view();
        auto rows = rowsOf<DeadlineRow>(view->deadlinesSection()->rows());
        test::saveShot(rows[2], "home-deadline-row");
        // Copied before the click, because the row it comes from leaves the page and the id is
        // needed afterwards.
        const Deadline::Item item = rows[0]->item();
        rows[0]->hideButton()->click();
        QTRY_COMPARE(view->deadlinesSection()->rows()->rowCount(), 2);
        QVERIFY(rig.model->settings()->hiddenDeadlines().contains(item.id()));
        // The second row's widget is now the first: the remaining rows move up and are not made
        // again.
        QCOMPARE(rowsOf<DeadlineRow>(view->deadlinesSection()->rows()).first(), rows[1]);
        // The row opens its meeting.
        QTest::mouseClick(rows[1]->openArea(), Qt::LeftButton);
        QCOMPARE(rig.nav.shownSection(), MainNavigation::Section::Meetings);
        // The path holds the id of the meeting that the deadline came from, not that of the
        // deadline.
        QCOMPARE(rig.nav.path(), QStringList{HomeRig::pricing});
    }

    void theStatusMenuMovesOnlyItsRow() {
        HomeRig rig;
        rig.seeded();
        auto view = rig.view();
        LazyRows *stack = view->tasksSection()->rows();
        auto rows = rowsOf<HomeTaskRow>(stack);
        test::saveShot(rows[0], "home-task-row");
        // The number of widgets made so far. It is compared again after each kind of change, which
        // shows that rows are reused and not rebuilt.
        const int made = stack->widgetsCreated();
        // The third row is "Book the offsite", which was seeded with no stage and so stands at "To
        // do".
        QMenu *menu = rows[2]->statusButton()->menu();
        QVERIFY(!menuItem(menu, "To do")->isEnabled()); // the current status
        QVERIFY(menuItem(menu, "In progress")->isEnabled());
        // The row eases into the new status on the spring and ends showing only it.
        QSignalSpy eased(rows[2]->statusFade(), &SpringFade::started);
        menuItem(menu, "In progress")->trigger();
        // The task was third and is looked for at index 1: in progress, it moves ahead of the
        // overdue task, which is still to do.
        QTRY_COMPARE(rig.model->workspaceItems()->tasks(std::nullopt)[1].stage, WorkItem::Status::InProgress);
        QTRY_COMPARE(eased.count(), 1);
        QCOMPARE(rows[2]->statusButton()->accessibleName(), "In progress");
        // When the fade has ended its overlay must be transparent and hidden, or the old status
        // would stay drawn over the new one.
        QTRY_VERIFY_WITH_TIMEOUT(!rows[2]->statusFade()->isRunning(), 20000);
        QCOMPARE(rows[2]->statusFade()->opacity(), 0.0);
        QVERIFY(rows[2]->statusFade()->isHidden());
        // A change made elsewhere is not eased.
        WorkItem review = rows[1]->task();
        // Guards the step below: if the task were already in review, setting that status would
        // change nothing and the check would prove nothing.
        QVERIFY(review.status() != WorkItem::Status::InReview);
        // Set through the model and not through the row's menu, so the row learns of it as it
        // would of a change from another screen.
        rig.model->workspaceItems()->setStatus(WorkItem::Status::InReview, review.id);
        QTRY_COMPARE(rows[1]->statusButton()->accessibleName(), "In review");
        QVERIFY(!rows[1]->statusFade()->isRunning());
        QCOMPARE(stack->widgetsCreated(), made);
        menuItem(rows[2]->statusButton()->menu(), "Done")->trigger();
        QTRY_COMPARE(stack->rowCount(), 2);
        // The finished task's row goes and the two others keep their widgets and their order,
        // although both the statuses and the order changed along the way.
        QCOMPARE(rowsOf<HomeTaskRow>(stack), (QList<HomeTaskRow *>{rows[0], rows[1]}));
        QCOMPARE(stack->widgetsCreated(), made);
        QTRY_COMPARE(view->tasksSection()->header()->trailing(), std::optional<QString>("2 open"));
    }

    void theTaskRowsMenuAndStart() {
        HomeRig rig;
        rig.seeded();
        auto view = rig.view();
        auto rows = rowsOf<HomeTaskRow>(view->tasksSection()->rows());
        QMenu *menu = rows[0]->contextMenu();
        // For a task with a meeting the three entries are opening the meeting, changing the
        // priority and starting work. The third row's task has no meeting and so lacks the first.
        QCOMPARE(menu->actions().size(), 3);
        QVERIFY(menuItem(menu, "Open the meeting"));
        QVERIFY(!menuItem(rows[2]->contextMenu(), "Open the meeting"));
        // The menu offers the priority that the task does not have: this one was seeded as high,
        // so the entry reads "Normal priority".
        menuItem(menu, "Normal priority")->trigger();
        QTRY_COMPARE(rig.model->workspaceItems()->tasks(std::nullopt).front().priority, WorkItem::Priority::Normal);

        // While an answer is written neither the button nor the menu starts work.
        rig.model->askChat()->setChatting(true);
        // The rows are fetched again because the change of priority may have moved them.
        HomeTaskRow *row = rowsOf<HomeTaskRow>(view->tasksSection()->rows()).last();
        QVERIFY(!row->startButton()->isEnabled());
        QVERIFY(!menuItem(row->contextMenu(), "Start working on it")->isEnabled());
        rig.model->askChat()->setChatting(false);
        // There is no waiting here: the button has to follow the end of the answer at once. The
        // menu is asked for anew each time, so it is checked in its current state.
        QVERIFY(row->startButton()->isEnabled());
        QVERIFY(menuItem(row->contextMenu(), "Start working on it")->isEnabled());
        row->startButton()->click();
        // The chat is tied to the task whose row was clicked, which shows that the button passes
        // on its own task.
        QTRY_COMPARE(rig.model->askChat()->chatTaskID(), std::optional<QString>(row->task().id));
        // The answer ends before the model goes.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->askChat()->chatting(), 20000);
    }

    void theAskBoxStartsAFreshChat() {
        HomeRig rig;
        rig.seeded();
        ChatLine earlier;
        earlier.id = JSON::newUUID();
        earlier.text = QStringLiteral("An earlier question");
        earlier.date = HomeRig::now;
        // An earlier conversation, limited to one meeting, gives the box something to put away;
        // both the chat and its scope must be gone after sending.
        rig.model->askChat()->setChat({earlier});
        rig.model->askChat()->setChatScope(HomeRig::pricing);
        auto view = rig.view();
        HomeAskBox *box = view->askBox();
        QVERIFY(!box->sendButton()->isEnabled());
        box->composer()->setFocus();
        QTest::keyClicks(box->composer(), "   ");
        // Blanks alone do not count as a question, and Return must then leave the user on the home
        // page.
        QVERIFY(!box->canSend());
        QTest::keyClick(box->composer(), Qt::Key_Return); // blank: nothing happens
        QCOMPARE(rig.nav.shownSection(), MainNavigation::Section::Home);
        // Typed after the three blanks, so the field has spaces on both sides of the question.
        // What is sent must be trimmed to "What is ARR?".
        QTest::keyClicks(box->composer(), "What is ARR?  ");
        QVERIFY(box->sendButton()->isEnabled());
        rig.model->askChat()->setChatting(true);
        QVERIFY(!box->sendButton()->isEnabled());
        rig.model->askChat()->setChatting(false);
        QVERIFY(box->sendButton()->isEnabled());
        test::saveShot(box, "home-askbox");
        // Taken before sending, so that the check below can show that exactly one chat, the
        // earlier one, was filed.
        const size_t filed = rig.model->askChat()->pastChats().size();
        box->sendButton()->click();
        QCOMPARE(rig.nav.shownSection(), MainNavigation::Section::Ask);
        QCOMPARE(rig.model->askChat()->pastChats().size(), filed + 1);
        QCOMPARE(rig.model->askChat()->chatScope(), std::nullopt);
        QVERIFY(!rig.model->askChat()->chat().empty());
        // The question is the first line of the chat, so the earlier line was not carried over.
        QCOMPARE(rig.model->askChat()->chat().front().text, "What is ARR?");
        // Both the box's own text and the editor's are checked, since clearing one does not prove
        // that the other was cleared.
        QCOMPARE(box->input(), QString());
        QCOMPARE(box->composer()->text(), QString());
        // Waits for the scripted answer to end, so that the model is not destroyed while it is
        // still being written.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->askChat()->chatting(), 20000);
    }

    // Focus fades the border and the star to the accent and back; a frame
    // repaints only the border band, so what the window shows is checked.
    void theAskBoxFadesWithFocus() {
        HomeRig rig;
        rig.seeded();
        auto view = rig.view();
        HomeAskBox *box = view->askBox();
        // The star has no accessor, so it is found as the label that is not the memory badge.
        // Should the box gain another label, this search would have to change, as the last match
        // wins.
        QLabel *star = nullptr;
        for (QLabel *label : box->findChildren<QLabel *>())
            if (label != box->memoryBadge())
                star = label;
        QVERIFY(star);
        // Draws the star afresh in the wanted colour and compares it with the one shown. Both
        // images go to the same format, and a difference of up to 2 in a channel passes as
        // rounding.
        const auto starIs = [&](HomeColor role) {
            const QImage shown = star->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage wanted = Symbols::pixmap(QStringLiteral("sparkle"), 14, HomeColors::color(role, box->palette()),
                                                  box->devicePixelRatioF())
                                      .toImage()
                                      .convertToFormat(QImage::Format_ARGB32);
            // Images of different sizes cannot match, and comparing them would read pixels outside
            // the smaller one.
            if (shown.size() != wanted.size())
                return false;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor a = shown.pixelColor(x, y), b = wanted.pixelColor(x, y);
                    if (qAbs(a.red() - b.red()) > 2 || qAbs(a.green() - b.green()) > 2 || qAbs(a.blue() - b.blue()) > 2 ||
                        qAbs(a.alpha() - b.alpha()) > 2)
                        return false;
                }
            return true;
        };
        // The window's own pixels: a grab of the box would paint it afresh.
        const auto edge = [&] {
            // The middle of the box's top edge, a point on the border itself, given in the
            // window's coordinates because the window is what is grabbed.
            const QPoint at = box->mapTo(view.get(), QPoint(box->width() / 2, 0));
            return view->screen()->grabWindow(view->winId(), at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
        };
        QVERIFY(starIs(HomeColor::Muted));
        // The border's colour without focus, kept so that the end of the test can ask for exactly
        // this colour again.
        const QColor resting = edge();
        // A field gets real keyboard focus just in an active window, so the window is activated
        // first.
        view->activateWindow();
        box->composer()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(box->editing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(starIs(HomeColor::Accent), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(edge() != resting, 10000);
        box->composer()->clearFocus();
        QTRY_VERIFY_WITH_TIMEOUT(!box->editing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(starIs(HomeColor::Muted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(edge(), resting, 10000);
    }

    void briefMeTwiceWritesOneBriefing() {
        HomeRig rig;
        rig.seeded();
        rig.showUpcoming();
        // The model takes a moment: the second click comes while it writes.
        rig.llm.setHandler([](const test::ReceivedRequest &) {
            test::ScriptedResponse r = test::chatCompletionsReply(QStringLiteral("Bring the numbers."));
            // With 50 ms before each part of the reply, the briefing is still being written when
            // the second click arrives.
            for (auto &c : r.chunks)
                c.delayMs = 50;
            return r;
        });
        auto view = rig.view();
        QTRY_COMPARE(view->upNext()->rows()->rowCount(), 2);
        UpcomingRow *row = rowsOf<UpcomingRow>(view->upNext()->rows()).first();
        test::saveShot(row, "home-upcoming-row");
        QPushButton *briefMe = row->briefButton();
        QCOMPARE(briefMe->text(), "Brief me");
        QVERIFY(briefMe->isEnabled());
        briefMe->click();
        // Checked without waiting: the row has to show the writing state within the click itself.
        QVERIFY(row->writingShown());
        // While the briefing is written the row reports no button, so the old pointer is kept to
        // click the same button a second time.
        QCOMPARE(row->briefButton(), nullptr);
        briefMe->click(); // the hidden button again: already being written
        QCOMPARE(rig.model->briefings()->writingBriefing().size(), 1);
        // The button is null until the writing ends, so it is tested before its text is read.
        // "Brief" in place of "Brief me" means there is now something to open.
        QTRY_VERIFY_WITH_TIMEOUT(row->briefButton() && row->briefButton()->text() == "Brief", 20000);
        const auto &all = rig.model->briefings()->briefings();
        // Counted by the event's id, so a second briefing from the second click would make this 2.
        QCOMPARE(std::count_if(all.begin(), all.end(), [&](const MeetingBriefing &b) { return b.id == row->event().id; }), 1);

        // Brief opens the sheet; closing it clears what the model shows.
        row->briefButton()->click();
        QCOMPARE(rig.model->briefings()->showingBriefing(), std::optional<QString>(row->event().id));
        QTRY_VERIFY(view->briefingSheet() && view->briefingSheet()->isVisible());
        // Closing the sheet must also clear the id in the model, or the model would still name a
        // briefing that is no longer on screen.
        view->briefingSheet()->reject();
        QTRY_COMPARE(rig.model->briefings()->showingBriefing(), std::nullopt);
        // An identifier without a briefing: an empty sheet, cleared on close.
        rig.model->briefings()->setShowingBriefing(QStringLiteral("no-such-meeting"));
        QTRY_VERIFY(view->briefingSheet());
        view->briefingSheet()->close();
        QTRY_COMPARE(rig.model->briefings()->showingBriefing(), std::nullopt);
    }

    void reviewNowShowsTheRun() {
        HomeRig rig;
        rig.seeded();
        // The review's model call stays open: the run is under way.
        rig.llm.setHandler([](const test::ReceivedRequest &) {
            test::ScriptedResponse r;
            r.chunks = {{0, QByteArray()}};
            // The reply is left open after one empty part, so the running state lasts as long as
            // the checks need it.
            r.stallAfterChunks = true;
            return r;
        });
        auto view = rig.view();
        QPushButton *review = view->learnedSection()->header()->link();
        QVERIFY(review);
        QCOMPARE(review->text(), "Review now");
        review->click();
        QTRY_VERIFY(rig.model->dailyReview()->reviewingDay());
        QTRY_VERIFY(view->learnedSection()->progress()->isVisibleTo(view->learnedSection()));
        QCOMPARE(view->learnedSection()->progress()->text(), "Looking back over your meetings\u2026");
        // The link is gone during the run, so a second review cannot be started from here, and the
        // counts of the stored review give way to the progress text.
        QCOMPARE(view->learnedSection()->header()->link(), nullptr);
        QCOMPARE(view->learnedSection()->countsText(), QString());
        test::saveShot(view->learnedSection(), "home-learned-running");
        // The model's call does not end by itself, so the run is stopped by retiring the model and
        // not waited for.
        rig.model->retire();
    }

    void theCoachingCardOpensAndLeads() {
        HomeRig rig;
        rig.seeded();
        auto view = rig.view();
        CoachingCallout *callout = view->coachingSection()->callout();
        QVERIFY(!callout->strongerShown());
        QCOMPARE(callout->moreButton()->text(), "More");
        test::saveShot(callout, "home-coaching-collapsed");
        callout->moreButton()->click();
        QCOMPARE(callout->moreButton()->text(), "Less");
        QVERIFY(callout->strongerShown());
        // Just for the picture: the state was already checked above, but the card would be caught
        // half open.
        QTest::qWait(900); // the spring settles
        test::saveShot(callout, "home-coaching-expanded");
        // An update of the page keeps the card and its state.
        view->data()->update();
        // The same widget and not an equal one: a rebuilt card would fold up under the reader at
        // each update of the page.
        QCOMPARE(view->coachingSection()->callout(), callout);
        QVERIFY(callout->expanded());
        callout->titleButton()->click();
        QCOMPARE(rig.nav.path(), QStringList{HomeRig::pricing});
        // Back to Home first, or the check of the recap's click would pass on the section left by
        // the click on the title.
        rig.nav.setSection(MainNavigation::Section::Home);
        QTest::mouseClick(view->latestRecap()->openArea(), Qt::LeftButton, {}, QPoint(300, 5));
        QCOMPARE(rig.nav.shownSection(), MainNavigation::Section::Meetings);
    }

    void liveTrafficLeavesHomeAlone() {
        HomeRig rig;
        rig.seeded();
        auto view = rig.view();
        // How often the page's data has been derived so far; an unchanged number is the proof that
        // the live hints caused no work here.
        const int updates = view->data()->updates();
        rig.model->live()->begin(QStringLiteral("replay"), false, false);
        for (int i = 0; i < 40; ++i)
            rig.model->live()->apply(HintEvent::makeHint(HomeRig::term(QStringLiteral("Live ") + QString::number(i), 90)));
        // Gives a delayed or queued update time to arrive; without the pause the comparison could
        // pass just because it came too early.
        QTest::qWait(50);
        QCOMPARE(view->data()->updates(), updates);
        // The forty live hints are not among the saved meetings' terms, so the count stays at the
        // seeded seven.
        QCOMPARE(view->stripTexts()[2], "7 new terms");
    }

    void badInputStaysCalm() {
        HomeRig rig;
        AppModel &model = rig.seeded();
        // 1 << 20 is 1,048,576 characters without a space, used both as a task's title and as a
        // meeting's, so there is no word break to wrap at.
        const QString huge = QString(1 << 20, QLatin1Char('x'));
        std::vector<WorkItem> many;
        for (int i = 0; i < 10000; ++i) {
            // The first three titles are the hard ones: the huge one, a right-to-left one, and one
            // with an emoji and markup. The index is also the age in minutes, so each task is a
            // minute older than the one before.
            WorkItem t = HomeRig::task(i == 0   ? huge
                                       : i == 1 ? QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD")
                                       : i == 2 ? QStringLiteral("Ship \U0001F680 the <b>launch</b>")
                                                : QStringLiteral("Task ") + QString::number(i),
                                       i);
            // Two of three tasks get a due text that is no date, while 0, 3, 6 and so on get none,
            // so rows with and without one are mixed.
            t.due = i % 3 ? std::optional<QString>(QStringLiteral("\u00A7$% junk")) : std::nullopt;
            many.push_back(t);
        }
        // Replaces the seeded tasks, which is why the header later says exactly 10000.
        model.data()->setWorkItems(many);
        // Starts an hour after now and ends two hours before its own start, so neither the date
        // nor the length is a sensible one.
        MeetingRecord odd = HomeRig::meeting(JSON::newUUID().toUpper(), huge, HomeRig::now.addSecs(3600), -120);
        // Attendees from which no name can be made.
        odd.attendees = {QStringLiteral("()"), QStringLiteral("(@)")};
        odd.hints = {HomeRig::term(QStringLiteral("Googol"), qint64(1e9))};
        odd.summary = MeetingSummary{QStringLiteral("<i>not markup</i>"), {}, {}, {}, std::nullopt};
        model.meetings()->upsert(odd);
        rig.nav.setSpace(QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000B")); // a space that is gone
        // Set before the page exists, so the page has to open the sheet for a missing briefing as
        // it is created.
        model.briefings()->setShowingBriefing(QStringLiteral("nothing"));
        auto view = rig.view();
        // The chosen space does not exist, so none of the 10000 tasks belongs to it.
        QCOMPARE(view->tasksSection()->rows()->rowCount(), 0);
        rig.nav.setSpace(std::nullopt);
        HomeRig::settle(*view);
        // With the filter gone the list stops at eight rows, while the header still counts the
        // whole list.
        QCOMPARE(view->tasksSection()->rows()->rowCount(), 8);
        QCOMPARE(view->tasksSection()->header()->trailing(), std::optional<QString>("10000 open"));
        // The odd meeting is the latest because it starts after now. Its summary must appear
        // letter for letter, with the tags as plain text.
        QCOMPARE(view->latestRecap()->summaryText(), "<i>not markup</i>");
        QCOMPARE(view->wordsSection()->rows()->rowCount(), 4);
        QVERIFY(view->briefingSheet());
        view->briefingSheet()->close();
        QTRY_COMPARE(model.briefings()->showingBriefing(), std::nullopt);
        test::saveShot(view.get(), "home-bad-input");
    }
};

} // namespace tst_homeview

using tst_homeview::TestHomeView;
DODUVADIV_TEST_MAIN(TestHomeView)
#include "tst_homeview_ui.moc"
