// The Accounts screen and a company's page, offscreen on a real app model:
// samples and their banner, tiles, search, sort, the ask popover, the cards
// and the detail page, driven with QTest input.
#include "screens/accounts/AccountCard.h"
#include "screens/accounts/AccountColors.h"
#include "screens/accounts/AccountDetail.h"
#include "screens/accounts/AccountsView.h"
#include "screens/accounts/FilterTile.h"
#include "screens/accounts/RhythmStrip.h"
#include "screens/accounts/RowHoverStyle.h"
#include "screens/accounts/SampleAccountsBanner.h"
#include "support/TestMain.h"

#include "model/accounts/AccountsFixture.h"

#include "base/Settings.h"
#include "support/AppModelRig.h"
#include "support/LayoutCheck.h"
#include "support/UiShots.h"
#include "widgets/HomeColors.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::test::accounts;

namespace tst_accountsview {

using Status = CustomerCalls::Company::Status;

using doduvadiv::test::darkPalette;

// Keeps the order of the cards on screen, so one comparison checks both which companies are listed
// and how they are sorted.
QStringList cardDomains(const AccountsView &view) {
    QStringList out;
    for (AccountCard *card : view.cards())
        out << card->company().domain;
    return out;
}

QPushButton *button(QWidget *in, const QString &text) {
    for (QPushButton *b : in->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisibleTo(in))
            return b;
    return nullptr;
}

// One rig and one model serve all the tests, while each test makes its own views. Settings,
// meetings and the rig's clock therefore carry over from one test to the next: init() resets the
// first two, and a test that moves the clock sets it back itself. A view holds on to the model it
// was given, so it must not outlive it; the tests keep their views in locals.
class TestAccountsView : public QObject {
    Q_OBJECT
    test::AppModelRig rig;
    // Declared after the rig, so it is destroyed before it. It stays null until initTestCase()
    // builds it.
    std::unique_ptr<AppModel> model;

    // Returns a view that is already laid out: the events are processed after show(), so cards and
    // tiles can be clicked at once. When the result is assigned to an existing view, the new one
    // is built before the old one is destroyed.
    std::unique_ptr<AccountsView> shown() {
        auto view = std::make_unique<AccountsView>(*model);
        view->resize(1000, 760);
        view->show();
        QApplication::processEvents();
        return view;
    }
    // The list made again after the meetings changed.
    static void settle(AccountsView &view) {
        // The spy starts after the meetings were changed, so it counts on the refresh being
        // signalled later from the event loop. A failed check here leaves only this helper, and
        // the calling test goes on.
        QSignalSpy refreshed(view.companies(), &CompanyListModel::refreshed);
        QVERIFY(refreshed.wait(10000));
        QApplication::processEvents();
    }

  private Q_SLOTS:
    // A narrow tile elides its title short of its count instead of drawing one over the other.
    void aNarrowTileElidesItsTitleBeforeTheCount() {
        FilterTile tile(QStringLiteral("All accounts"), Qt::blue);
        tile.setCount(17);
        // At its own size hint, taken once the count is set, the tile must show the whole title.
        tile.resize(tile.sizeHint());
        QCOMPARE(tile.shownTitle(), QStringLiteral("All accounts"));
        // Only the width shrinks, so it alone forces the ellipsis, U+2026. The shown title must
        // also be shorter than the full one, not merely have the mark added.
        tile.resize(110, tile.sizeHint().height());
        QVERIFY(tile.shownTitle().endsWith(QChar(0x2026)));
        QVERIFY(tile.shownTitle().size() < tile.title().size());
    }

    // The default locale is set before the model or any view exists, because the tests compare
    // English texts such as "DECEMBER 2026". If a check fails here, QTest skips the test
    // functions.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        rig.configureProvider();
        model = rig.build();
        QVERIFY(test::AppModelRig::settled(*model));
    }
    // Runs before each test. Without it, samples hidden by one test or a sort chosen in another
    // would still be in the settings for the next. With no meetings left, a test that sets none
    // gets the sample companies.
    void init() {
        Settings::remove(AccountsView::samplesHiddenKey);
        Settings::remove(CompanyFilterModel::sortKey);
        model->meetings()->setMeetings({});
    }

    void samplesThenHiddenThenReal() {
        auto view = shown();
        QVERIFY(view->banner()->isVisible());
        QCOMPARE(view->cards().size(), 4);
        QCOMPARE(view->tiles()[0]->count(), 4);
        QVERIFY(!view->askButton()->isVisible()); // no questions about made-up accounts
        test::saveShot(view.get(), "accounts-samples");

        // One click has three effects to check: the cards give way to the empty state, the banner
        // goes, and the choice is stored for later views.
        QTest::mouseClick(view->banner()->hideButton(), Qt::LeftButton);
        QVERIFY(view->emptyState()->isVisible());
        QVERIFY(!view->banner()->isVisible());
        QVERIFY(Settings::boolean(AccountsView::samplesHiddenKey));
        QCOMPARE(view->emptyState()->findChild<QLabel *>("emptyTitle")->text(), "No accounts yet");
        test::saveShot(view.get(), "accounts-empty");

        // After a restart the samples stay hidden; a real company shows whatever the key holds.
        view = shown();
        QVERIFY(view->emptyState()->isVisible());
        // Here the meetings change under a view that is already showing, so the test waits for its
        // list to refresh. Most other tests set them first and build the view afterwards.
        model->meetings()->setMeetings(fourCompanies(rig.clock->now()));
        settle(*view);
        QVERIFY(!view->emptyState()->isVisible());
        QVERIFY(!view->banner()->isVisible());
        QVERIFY(view->askButton()->isVisible());
        // The default order is by last meeting, the most recent first.
        QCOMPARE(cardDomains(*view), QStringList({"acme.com", "acme.co.uk", "globex.com", "initech.io"}));
    }

    void tilesSearchAndSort() {
        model->meetings()->setMeetings(fourCompanies(rig.clock->now()));
        Settings::setValue(CompanyFilterModel::sortKey, "best"); // junk reads as "Last met"
        auto view = shown();
        QCOMPARE(view->sort(), AccountsView::Sort::Recent);
        QCOMPARE(view->sortPicker()->currentText(), "Last met");
        QList<int> counts;
        for (FilterTile *tile : view->tiles())
            counts << tile->count();
        // The first tile counts all accounts and the others one status each, in the order Active,
        // Cooling, Quiet: 2 + 1 + 1 = 4.
        QCOMPARE(counts, QList<int>({4, 2, 1, 1}));
        QCOMPARE(view->tiles()[1]->toolTip(), "Met in the last 3 weeks");

        // A tile click sets the filter, and a second click on the same tile clears it. No filter
        // means all accounts, which is when the first tile is selected.
        QTest::mouseClick(view->tiles()[2], Qt::LeftButton);
        QCOMPARE(view->filter(), Status::Cooling);
        QCOMPARE(cardDomains(*view), QStringList{"globex.com"});
        QVERIFY(view->tiles()[2]->selected() && !view->tiles()[0]->selected());
        QTest::mouseClick(view->tiles()[2], Qt::LeftButton); // again: all
        QVERIFY(!view->filter());
        QVERIFY(view->tiles()[0]->selected());

        // The text finds acme.com through Dana, one of its people, not through the company's name.
        QTest::keyClicks(view->searchField(), "dana");
        QCOMPARE(cardDomains(*view), QStringList{"acme.com"});
        // The keys are added to what is already there, so the field now reads "dana@acme". That is
        // part of a real address in the data, yet nothing may match.
        QTest::keyClicks(view->searchField(), "@acme"); // addresses are not searched
        QVERIFY(view->noMatchLabel()->isVisible());
        QCOMPARE(view->noMatchLabel()->text(), "No accounts match.");
        // The search narrows the cards only; the tiles go on counting every account.
        QCOMPARE(view->tiles()[0]->count(), 4);
        view->searchField()->clear();
        QVERIFY(!view->noMatchLabel()->isVisible());

        view->sortPicker()->setCurrentIndex(view->sortPicker()->findText("Most meetings"));
        QCOMPARE(cardDomains(*view), QStringList({"globex.com", "acme.com", "acme.co.uk", "initech.io"}));
        // Polled for, so the test does not depend on the setting being written within the index
        // change itself.
        QTRY_COMPARE(Settings::string(CompanyFilterModel::sortKey), QString("meetings"));
        // The sort outlives the page.
        view = shown();
        QCOMPARE(view->sortPicker()->currentText(), "Most meetings");
        QCOMPARE(view->cards().first()->company().domain, "globex.com");
    }

    void shots_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // The palette belongs to the whole application, so it is set before the view is built and put
    // back at the end. The view is destroyed first, so it does not live through the change back.
    void shots() {
        QFETCH(bool, dark);
        const QPalette before = QApplication::palette();
        if (dark)
            QApplication::setPalette(darkPalette());
        model->meetings()->setMeetings(fourCompanies(rig.clock->now()));
        auto view = shown();
        const QString suffix = dark ? "-dark" : "-light";
        test::saveShot(view.get(), "accounts-list" + suffix);
        view->openCompany(view->companies()->company(0));
        QApplication::processEvents();
        test::saveShot(view.get(), "accounts-detail" + suffix);
        view->closeCompany();
        // A sample is handed to openCompany() directly, because the list holds real companies at
        // this point and offers no sample card to click.
        view->openCompany(SampleAccounts::companies(rig.clock->now()).front());
        QApplication::processEvents();
        test::saveShot(view.get(), "accounts-sample-detail" + suffix);
        view.reset();
        QApplication::setPalette(before);
    }

    void cardTextsAndHover() {
        auto meetings = fourCompanies(rig.clock->now());
        // A third Acme meeting gives it a rhythm: every 10 days.
        meetings.push_back(meetingAt(rig.clock->now().addDays(-21), {"Dana Reyes (dana@acme.com)"}));
        model->meetings()->setMeetings(meetings);
        auto view = shown();
        AccountCard *acme = view->cards().first();
        QCOMPARE(acme->statusText(), "Active");
        QCOMPARE(acme->countText(), "3 meetings");
        QCOMPARE(acme->lastMetText(), "Last met 1d");
        QCOMPARE(acme->rhythmText(), "About weekly");
        AccountCard *initech = view->cards().last();
        QCOMPARE(initech->statusText(), "Quiet");
        QCOMPARE(initech->countText(), "1 meeting");
        // A single meeting has no gap to measure, so the card's rhythm text is empty.
        QCOMPARE(initech->rhythmText(), "");
        // The card's look before hovering, compared pixel by pixel below: it must change on
        // entering and be exactly the same again after leaving.
        const QImage plain = acme->grab().toImage();
        // Enter and leave are sent straight to the card, so the result does not depend on where a
        // pointer is. sendEvent() returns once the card has handled the event, and the state can
        // be read at once.
        QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), acme->mapToGlobal(QPointF(20, 20)));
        QApplication::sendEvent(acme, &enter);
        QVERIFY(acme->hovered());
        QVERIFY(acme->grab().toImage() != plain);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(acme, &leave);
        QVERIFY(!acme->hovered());
        QCOMPARE(acme->grab().toImage(), plain);
    }

    // Spaces keep "Ask" disabled; line breaks enable it and sending closes
    // the popover and clears the text without asking; a question asks
    // across accounts in a fresh chat.
    void askPopover() {
        model->meetings()->setMeetings(fourCompanies(rig.clock->now()));
        auto view = shown();
        // Counts across the whole test: still 0 after the blank text is sent, then 1 after the
        // real question.
        QSignalSpy wanted(model->askChat(), &AskChat::askWanted);
        QMenu *menu = view->askButton()->menu();
        QCOMPARE(view->askButton()->text(), "Ask Across Accounts");
        QCOMPARE(menu->actions().last()->text(), "Ask a Question…");
        menu->actions().last()->trigger();
        QVERIFY(view->asking());
        QVERIFY(view->popover()->isVisible());
        QTest::keyClicks(view->questionField(), "   ");
        QVERIFY(!view->sendButton()->isEnabled());
        // Shift+Return adds a line break, where plain Return sends. The field now holds three
        // spaces and a line break, which enables the button although there is still nothing to
        // ask.
        QTest::keyClick(view->questionField(), Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(view->sendButton()->isEnabled());
        QTest::mouseClick(view->sendButton(), Qt::LeftButton);
        QVERIFY(!view->asking());
        QVERIFY(!view->popover()->isVisible());
        QCOMPARE(view->question(), "");
        QCOMPARE(wanted.count(), 0);

        // Dismissed, the popover keeps what was typed.
        view->setAsking(true);
        QTest::keyClicks(view->questionField(), "Who asked about SSO?");
        // The popover is hidden from outside, not through setAsking(false), and asking() must
        // follow.
        view->popover()->hide();
        QVERIFY(!view->asking());
        QCOMPARE(view->question(), "Who asked about SSO?");
        view->setAsking(true);
        QTest::keyClick(view->questionField(), Qt::Key_Return);
        QCOMPARE(wanted.count(), 1);
        QVERIFY(!view->asking());
        QCOMPARE(view->question(), "");
        QCOMPARE(model->askChat()->chat().front().text, "Who asked about SSO?");
        // The model is shared, so the answer is waited for; otherwise a chat still running would
        // reach into the next test.
        QVERIFY(QTest::qWaitFor([&] { return !model->askChat()->chatting(); }, 10000));
    }

    // One long pass through a company's page. The steps build on each other: the typed search is
    // checked again at the very end, and the signal count and the chat carry on from one question
    // to the next.
    void detailPage() {
        model->meetings()->setMeetings(fourCompanies(rig.clock->now()));
        auto view = shown();
        // Gives the list a state that can be lost, so that the way back from the page can be
        // checked.
        QTest::keyClicks(view->searchField(), "acme");
        QTest::mouseClick(view->cards().first(), Qt::LeftButton);
        AccountDetail *detail = view->detail();
        QVERIFY(detail && detail->isVisible());
        QCOMPARE(view->open()->domain, "acme.com");
        QCOMPARE(detail->statusText(), "Active");
        QCOMPARE(detail->facts().value(0), qMakePair(QString("Meetings"), QString("2")));
        // Two meetings have only one gap, too few for a rhythm. The page shows a dash for it,
        // where a card leaves the text empty.
        QCOMPARE(detail->facts().value(3), qMakePair(QString("Rhythm"), QString("–")));
        // Month headings and meeting titles come in one list, in the order shown; both meetings
        // fall under a single heading.
        QCOMPARE(detail->timelineTexts(), QStringList({"DECEMBER 2026", "Acme weekly", "Acme pricing"}));

        QTest::mouseClick(detail->copyButton(), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), "dana@acme.com");

        // Blanks keep "Ask" disabled; Return only clears them.
        QSignalSpy wanted(model->askChat(), &AskChat::askWanted);
        QTest::keyClicks(detail->questionField(), "   ");
        QVERIFY(!detail->askButton()->isEnabled());
        QTest::keyClick(detail->questionField(), Qt::Key_Return);
        QCOMPARE(detail->question(), "");
        QCOMPARE(wanted.count(), 0);
        QCOMPARE(detail->questionField()->placeholderText(), "Ask anything about Acme");
        // The spaces around the question are dropped before it is asked, as the chat's first text
        // shows.
        QTest::keyClicks(detail->questionField(), " Renewal risks? ");
        QTest::mouseClick(detail->askButton(), Qt::LeftButton);
        QCOMPARE(wanted.count(), 1);
        QCOMPARE(model->askChat()->chat().front().text, "Renewal risks?");
        QVERIFY(QTest::qWaitFor([&] { return !model->askChat()->chatting(); }, 10000));

        // One card per built-in customer recipe; a click runs it for this company in a fresh chat.
        QStringList titles;
        for (QAbstractButton *card : detail->recipeCards())
            titles << card->text();
        QCOMPARE(titles, QStringList({"Customer health check", "Prep for my next customer call"}));
        // Cleared so that the comparison below sees only the calls made by this click.
        rig.recorder->calls.clear();
        QTest::mouseClick(detail->recipeCards().at(1), Qt::LeftButton);
        QCOMPARE(wanted.count(), 2);
        // The main window is shown with a dash where a click on a timeline row passes a meeting's
        // ID.
        QCOMPARE(rig.recorder->calls, QStringList{"main.show -"});
        // The first text in the chat is the recipe's title with the company's name. That it comes
        // first, and not after "Renewal risks?", shows that a new chat was begun.
        QCOMPARE(model->askChat()->chat().front().text, "Prep for my next customer call · Acme");
        QVERIFY(QTest::qWaitFor([&] { return !model->askChat()->chatting(); }, 10000));

        // A row opens its meeting; the company stays open.
        rig.recorder->calls.clear();
        QList<RowHoverStyle *> rows = detail->timelineRows();
        QCOMPARE(rows.size(), 2);
        // Inside the row button the weekday draws muted, not in the button's text colour.
        const QColor muted = HomeColors::color(HomeColor::Muted, detail->palette());
        int mutedTexts = 0;
        for (QLabel *l : rows[0]->findChildren<QLabel *>()) {
            // The day and the title have colours of their own; the row's other labels must all be
            // muted.
            if (l->objectName() == "day" || l->objectName() == "rowTitle")
                continue;
            QCOMPARE(l->palette().color(l->foregroundRole()), muted);
            ++mutedTexts;
        }
        // Without this the loop would also pass when the row had no other label to check.
        QVERIFY(mutedTexts >= 1);
        // Rows and meetingIDs share one order, so the second row must open the second ID.
        QTest::mouseClick(rows[1], Qt::LeftButton);
        QCOMPARE(rig.recorder->calls, QStringList{"main.show " + view->open()->meetingIDs[1]});
        QVERIFY(view->open());

        // A meeting removed from the store leaves the timeline; none left says so.
        model->meetings()->setMeetings({});
        QApplication::processEvents();
        QCOMPARE(detail->timelineTexts(), QStringList{AccountDetail::noMeetings});

        // Back: the list as it was left.
        QTest::mouseClick(detail->backButton(), Qt::LeftButton);
        QVERIFY(!view->open());
        QVERIFY(view->listFace()->isVisible());
        QCOMPARE(view->searchField()->text(), "acme");
    }

    // Status and strip follow the clock together, on the card, the tiles and the page.
    // The detail page lays out whole from the smallest window (the profile
    // card above the timeline, the prepare cards one under the other when
    // needed) to a wide one (the card beside the timeline); a long recap
    // keeps two whole lines in its row.
    void detailFitsNarrowAndWide_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("smallest window") << 560;
        QTest::newRow("wide") << 1400;
    }
    void detailFitsNarrowAndWide() {
        QFETCH(int, width);
        // A recap longer than the two lines a timeline row keeps for it.
        std::vector<MeetingRecord> meetings = fourCompanies(rig.clock->now());
        // The summary is optional, so an empty one is put in place before its text is set through
        // the arrow.
        meetings[0].summary = MeetingSummary();
        meetings[0].summary->summary = QStringLiteral(
            "The Relay retries shipped. Keystone moves to a dual-write window before the cutover in sprint 42. "
            "Legal returned the Quantaview DPA with two redlines. The quote service fix rolls out behind the "
            "Beacon flag, and the Lighthouse dashboard is ready for review once the SCIM sync keeps the cost center.");
        model->meetings()->setMeetings(meetings);
        auto view = shown();
        // Resized before the company is opened, so the page is built at the width under test and
        // not squeezed into it later.
        view->resize(width, 600);
        view->openCompany(view->companies()->company(0));
        QTRY_VERIFY(view->detail() && view->detail()->isVisible());
        // Layout requests wait in the event queue; they are delivered before the shot and the
        // measuring, which would otherwise see an unfinished layout.
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        test::saveShot(view.get(), QStringLiteral("accounts-detail-") + QString::number(width));
        // An empty list means that no fault was found. Otherwise the failure message gives all of
        // them, one to a line.
        const QStringList faults = test::layoutFaults(view->detail());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void statusFollowsTheClock() {
        model->meetings()->setMeetings(fourCompanies(rig.clock->now()));
        // Kept to set the shared clock back at the end, so that later tests start from the same
        // time.
        const QDateTime start = rig.clock->now();
        auto view = shown();
        view->openCompany(view->companies()->company(0));
        AccountDetail *detail = view->detail();
        auto *status = detail->findChild<QLabel *>("status");
        auto *strip = detail->findChild<RhythmStrip *>("strip");
        QCOMPARE(status->text(), "● Active");
        QCOMPARE(strip->color(), AccountColors::status(Status::Active, detail->palette()));
        QCOMPARE(status->toolTip(), "Met in the last 3 weeks");

        // No meeting changes here, only the time. The last one was a day ago, so 21 more days
        // carry it past the three-week limit for Active: 22 days and a minute reads as "Cooling
        // off".
        rig.clock->advance(21 * 86400 + 60); // the last meeting is 22 days and a minute ago
        // The page is shown anew before its label, tooltip and strip are read; the list gets the
        // same treatment further down.
        detail->hide();
        detail->show();
        QCOMPARE(status->text(), "● Cooling off");
        QCOMPARE(status->toolTip(), "Last met 3 weeks to 2 months ago");
        QCOMPARE(strip->color(), AccountColors::status(Status::Cooling, detail->palette()));
        view->closeCompany();
        view->hide();
        view->show();
        QCOMPARE(view->cards().first()->statusText(), "Cooling off");
        QCOMPARE(view->tiles()[1]->count(), 0); // nobody met in the last three weeks now
        // The two accounts that were Active join globex.com, which stays in Cooling. With
        // initech.io, still Quiet, that makes four again.
        QCOMPARE(view->tiles()[2]->count(), 3);
        rig.clock->set(start);
    }

    void rowHighlightAndCopy_data() {
        QTest::addColumn<QStringList>("emails");
        QTest::newRow("no people") << QStringList{};
        QTest::newRow("three, in list order") << QStringList{"b@acme.com", "a@acme.com", "c@acme.com"};
    }
    // Builds the page by itself, without the list, from a changed copy of the company; the model's
    // own company keeps its people.
    void rowHighlightAndCopy() {
        QFETCH(QStringList, emails);
        model->meetings()->setMeetings(fourCompanies(rig.clock->now()));
        CustomerCalls::Company acme = model->accounts()->customerCompanies().front();
        acme.people.clear();
        for (const QString &e : emails)
            acme.people.push_back({e.section('@', 0, 0).toUpper(), e});
        AccountDetail detail(*model, acme, {});
        detail.resize(900, 600);
        detail.show();
        // Old text is put on the clipboard so that the row without people proves something:
        // copying must replace it with an empty text, not leave it there. In the other row the
        // addresses are out of alphabetical order, so sorting them would show.
        QApplication::clipboard()->setText("left over");
        QTest::mouseClick(detail.copyButton(), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), emails.join(", "));

        // A row is highlighted while pressed, whatever the pointer's hover.
        RowHoverStyle *row = detail.timelineRows().first();
        QVERIFY(!row->hovered() && !row->highlighted());
        // No enter event has been sent yet, so the highlight comes from the press alone and goes
        // with the release. The enter event below then brings it back without a press.
        QTest::mousePress(row, Qt::LeftButton);
        QVERIFY(row->highlighted());
        QTest::mouseRelease(row, Qt::LeftButton);
        QVERIFY(!row->highlighted());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(row, &enter);
        QVERIFY(row->highlighted());
    }

    // No meetings are set, so the first card is a sample. Its page leaves out what needs real
    // data: the question field is null, there are no recipe cards, and the timeline has no rows to
    // click. The banner is there, but without its hide button.
    void sampleDetail() {
        auto view = shown();
        QTest::mouseClick(view->cards().first(), Qt::LeftButton);
        AccountDetail *detail = view->detail();
        QVERIFY(detail->company().isSample());
        auto *banner = detail->findChild<SampleAccountsBanner *>();
        QVERIFY(banner && !banner->hideButton());
        QVERIFY(!detail->questionField());
        QVERIFY(detail->timelineRows().isEmpty()); // made-up rows are not buttons
        QVERIFY(!detail->findChild<QWidget *>("prepare"));
        QVERIFY(detail->recipeCards().isEmpty());
    }

    // Emoji, IDN and 1,000-character domains, a meeting dated 2100: listed, opened, drawn.
    void unusualDomains() {
        // 1,000 letters and ".com" make 1,004 characters.
        const QString longDomain = QString(1000, QLatin1Char('l')) + QStringLiteral(".com");
        model->meetings()->setMeetings({
            meetingAt(QDateTime(QDate(2100, 1, 15), QTime(9, 0), Qt::UTC),
                      {QString::fromUtf8("Zoë Ång (zoe@bücher.de)")}, "Far ahead"),
            meetingAt(rig.clock->now().addDays(-3), {QString::fromUtf8("Smiley Face (s@\U0001F600.com)")}),
            meetingAt(rig.clock->now().addDays(-4), {QStringLiteral("Long Name (l@") + longDomain + QLatin1Char(')')}),
        });
        auto view = shown();
        QCOMPARE(view->cards().size(), 3);
        view->sortPicker()->setCurrentIndex(view->sortPicker()->findText("Name"));
        // Drawing each card to a pixmap runs its painting code on these names, which is the point
        // here; the result only has to exist.
        for (AccountCard *card : view->cards())
            QVERIFY(!card->grab().isNull());
        test::saveShot(view.get(), "accounts-unusual");
        // Each company is opened without closing the one before, so detail() is asked for anew
        // each time and no pointer to an earlier page is kept. After the last pass the long
        // domain's page is open.
        for (int row = 0; row < 3; ++row) {
            view->openCompany(view->companies()->company(row));
            QApplication::processEvents();
            QVERIFY(!view->detail()->grab().isNull());
        }
        QCOMPARE(view->detail()->company().domain, longDomain);
        test::saveShot(view.get(), "accounts-unusual-detail");
    }
};

} // namespace tst_accountsview

using tst_accountsview::TestAccountsView;

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
DODUVADIV_TEST_MAIN(TestAccountsView)
#include "tst_accountsview.moc"
