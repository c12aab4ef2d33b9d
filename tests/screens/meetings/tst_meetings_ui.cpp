// The meetings section on a real app model: the grid of cards with search,
// the suggestion banner and its cards' rows, the card menu, opening a
// meeting; the meeting page with its header, tabs and regions; the
// follow-up and speaking cards. Pictures go to ui-shots/.
#include "support/TestMain.h"
#include "MeetingsRig.h"
#include "support/HeldPool.h"

#include "screens/meetings/MeetingCard.h"
#include "screens/meetings/MeetingDetailView.h"
#include "screens/meetings/MeetingHeader.h"
#include "screens/meetings/MeetingsView.h"
#include "widgets/PersonChip.h"

#include "base/Settings.h"
#include "records/SampleMeeting.h"
#include "model/workspace/LocalWorkspaces.h"
#include "model/workspace/WorkspacePlacement.h"
#include "richtext/FormattedMessageEditor.h"
#include "widgets/Chip.h"
#include "screens/meetings/FollowUpCard.h"
#include "widgets/HintCard.h"
#include "widgets/LazyRows.h"
#include "widgets/SpringFade.h"
#include "widgets/SpeakingCard.h"
#include "widgets/ScreenTable.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_meetings {

using test::MeetingsRig;

// Searches depth first through submenus and returns the first action with exactly this text, or
// null. An item that opens a submenu is itself compared before its entries are, so "Move to space"
// and the "Acme" inside it can both be found.
QAction *entry(QMenu *menu, const QString &text) {
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *inner = entry(a->menu(), text))
                return inner;
    }
    return nullptr;
}

// Reads the titles from the row model, not from the card widgets. The model can be ahead of the
// grid, which lays out later, so a test that then needs a card widget has to wait for it
// separately.
QStringList cardTitles(MeetingsView &view) {
    QStringList out;
    for (int r = 0; r < view.rows()->rowCount(); ++r)
        out << view.rows()->meeting(r).title;
    return out;
}

// The view built, sized, shown and settled.
template <typename View, typename... Args>
std::unique_ptr<View> shown(QSize size, Args &&...args) {
    // The size is set before the view is shown, so the first layout already has its final width.
    // The view works on the rig's model and navigation: callers declare the rig first, so that the
    // view is destroyed before it.
    auto view = std::make_unique<View>(std::forward<Args>(args)...);
    view->resize(size);
    view->show();
    MeetingsRig::settle(*view);
    return view;
}

// The seeded grid with "acme" searched and its result in; null if it never came.
std::unique_ptr<MeetingsView> acmeSearched(MeetingsRig &rig) {
    // Seeds the rig itself, so callers pass one that has not been built yet, and keep it alive as
    // long as the returned view.
    rig.seeded();
    auto view = shown<MeetingsView>(QSize(1000, 900), *rig.model, rig.nav, ScreenTable::desktop());
    view->searchField()->setText("acme");
    const QStringList acme{"Acme billing invoices", "Acme invoices review", "Acme billing sync"};
    // The search result comes in later, so the event loop runs until the titles match, for at most
    // five seconds. On a timeout the view is destroyed and callers stop at their null check.
    return QTest::qWaitFor([&view, &acme] { return cardTitles(*view) == acme; }, 5000) ? std::move(view) : nullptr;
}

// Qt Test runs the private slots one after another, with initTestCase once before them; a slot
// whose name ends in _data supplies the rows for the test of the same name. A test that needs a
// model makes its own MeetingsRig, so meetings changed in one test are not seen by the next.
// Settings and the clipboard are reached through static calls and not through the rig.
class TestMeetingsUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The expected texts are written for UTC and American English, such as "12:00 PM" and
        // "1,234 words". The C library only picks up a changed TZ after tzset(), and both calls
        // must come before any view formats a date.
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void anEmptyWorkspaceShowsThePlaceholder() {
        MeetingsRig rig;
        // build() without seeded() leaves the list of meetings empty, which is what the
        // placeholder needs.
        rig.build();
        auto shownView = shown<MeetingsView>({900, 600}, *rig.model, rig.nav, ScreenTable::desktop());
        MeetingsView &view = *shownView;
        QVERIFY(view.showsEmptyState());
        QVERIFY(!view.showsBanner());
        QCOMPARE(view.titleText(), "Meetings");
        test::saveShot(&view, "meetings-empty");
    }

    void theGridShowsCardsSearchesAndFiles() {
        MeetingsRig rig;
        rig.seeded();
        auto shownView = shown<MeetingsView>({1000, 900}, *rig.model, rig.nav, ScreenTable::desktop());
        MeetingsView &view = *shownView;
        QVERIFY(!view.showsEmptyState());
        // Newest first: the four meetings began one, two, three and five days before the rig's
        // clock.
        QCOMPARE(cardTitles(view), QStringList({"Platform standup", "Acme billing invoices", "Acme invoices review", "Acme billing sync"}));
        // 976 / 306 is about 3.19, and only whole columns count. By the same sum a fourth column
        // needs a view 1248 wide, as 1248 − 40 + 16 is 4 × 306.
        QCOMPARE(view.grid()->columns(), 3); // (1000 − 40 + 16) / 306

        MeetingCard *card = view.card(MeetingsRig::plain);
        QVERIFY(card);
        QCOMPARE(card->titleText(), "Platform standup");
        // One day before the rig's clock, and 65 minutes long.
        QCOMPARE(card->dateText(), "Sun, Dec 13, 12:00 PM \u00B7 1 h 5 min");
        QCOMPARE(card->excerptText(), "The canary is out; the rollout finishes Friday.");
        QVERIFY(!card->excerptItalic());
        // By falling score, 95, 88, 70, 40, which is not the order the record holds them in.
        QCOMPARE(card->chipTexts(), QStringList({"Rollback", "Canary", "Blue-green", "Feature flag"}));
        // The numbers match the record: four hints, 7 + 6 + 5 words in three lines, and two
        // attendees. The count of two includes the mailing list address, which the meeting page
        // leaves out of its people.
        QCOMPARE(card->footerTexts(), QStringList({"No space", "4", "18 words", "2"}));
        QVERIFY(!card->suggestionRow()); // nothing in it reads like Acme

        // Two unfiled Acme meetings: the banner and each card's own row.
        QTRY_VERIFY(view.showsBanner());
        QCOMPARE(view.bannerText(), "2 meetings look like they belong in a space.");
        // Both loose meetings count for the banner, and each card also carries its own offer. The
        // meeting already filed in Acme gets none, although it reads like Acme's as well.
        MeetingCard *loose = view.card(MeetingsRig::loose1);
        QVERIFY(loose->suggestionRow());
        QCOMPARE(loose->suggestionText(), "Belongs in <b>Acme</b>?");
        // Only the start is compared, because the rest of the tooltip is the reason, which depends
        // on the meeting's content.
        QVERIFY(loose->acceptButton()->toolTip().startsWith("Move it to Acme. "));
        QVERIFY(!view.card(MeetingsRig::filed)->suggestionRow());
        test::saveShot(&view, "meetings-grid-banner");
        // The palette is switched on the living view, so the cards already on screen have to
        // repaint in the new colours. The default palette is put back afterwards, so the later
        // steps run in the usual one.
        view.setPalette(test::darkPalette());
        MeetingsRig::settle(view);
        test::saveShot(&view, "meetings-grid-dark");
        view.setPalette(QPalette());

        // Search: title, term; upper case finds lower.
        view.searchField()->setText("KUBER");
        // "Kubernetes" is a hint of this meeting and appears in no title, so the hit can only come
        // from its terms.
        QTRY_COMPARE(cardTitles(view), QStringList({"Acme invoices review"}));
        QTRY_VERIFY(!view.showsBanner()); // one suggestion: only its card offers it
        view.searchField()->setText("secret transcript words");
        QTRY_COMPARE(cardTitles(view), QStringList());
        QVERIFY(!view.showsEmptyState()); // an empty grid, not the placeholder
        view.searchField()->clear();
        // Clearing the field brings back all four rows without anything being loaded again by the
        // test.
        QTRY_COMPARE(view.rows()->rowCount(), 4);

        // Dismiss one: it leaves the banner's count and is remembered.
        QTRY_VERIFY(view.showsBanner());
        // The click is checked in two stages. The fade and the saved setting must be there as soon
        // as click() returns, while the banner and the card's row may follow in a later turn of
        // the event loop.
        view.card(MeetingsRig::loose1)->dismissButton()->click();
        QVERIFY(view.fade()->isRunning());
        QVERIFY(rig.model->settings()->dismissedSpaceSuggestions().contains(MeetingsRig::loose1));
        // The value may be stored as one string or as a list, so either form that holds the id
        // will do.
        QVERIFY(Settings::value("dismissedSpaceSuggestions").toString().contains(MeetingsRig::loose1) ||
                Settings::stringList("dismissedSpaceSuggestions").contains(MeetingsRig::loose1));
        // One suggestion is left, and the banner needs at least two.
        QTRY_VERIFY(!view.showsBanner());
        QTRY_VERIFY(!view.card(MeetingsRig::loose1)->suggestionRow());

        // Accept the other on its card: filed, on disk too.
        QTRY_VERIFY(view.card(MeetingsRig::loose2)->suggestionRow());
        // The fade of the dismissal has to end first. Otherwise the check after the next click
        // could pass on the old animation and prove nothing about the new one.
        QTRY_VERIFY_WITH_TIMEOUT(!view.fade()->isRunning(), 10000);
        view.card(MeetingsRig::loose2)->acceptButton()->click();
        QVERIFY(view.fade()->isRunning());
        // Compared without waiting: the record in memory and its file must both carry the space by
        // the time click() returns. Only the card's footer is given time to follow.
        QCOMPARE(rig.model->meetings()->find(MeetingsRig::loose2)->spaceID, std::optional<QString>(MeetingsRig::space));
        QCOMPARE(rig.stored(MeetingsRig::loose2).spaceID, std::optional<QString>(MeetingsRig::space));
        QTRY_COMPARE(view.card(MeetingsRig::loose2)->footerTexts().first(), "Acme");

        // The selected space narrows the grid and names the page.
        rig.nav.setSpace(MeetingsRig::space);
        QTRY_COMPARE(view.titleText(), "Meetings \u00B7 Acme");
        // The meeting accepted a moment ago is now listed beside the one filed from the start. The
        // dismissed one was never filed, so it stays out although its title names Acme.
        QTRY_COMPARE(cardTitles(view), QStringList({"Acme billing invoices", "Acme billing sync"}));
        // No space has this id. The grid then has nothing to show, and the title falls back to the
        // plain one, since there is no name to add.
        rig.nav.setSpace(QString("BBBBBBBB-0000-4000-8000-00000000000B"));
        QTRY_VERIFY(view.showsEmptyState());
        QCOMPARE(view.titleText(), "Meetings");
    }

    void fileAllFilesWhatIsStillSuggested() {
        MeetingsRig rig;
        rig.seeded();
        auto shownView = shown<MeetingsView>({1000, 900}, *rig.model, rig.nav, ScreenTable::desktop());
        MeetingsView &view = *shownView;
        // The button belongs to the banner, so the test waits until the suggestions are worked out
        // and the banner is up.
        QTRY_VERIFY(view.showsBanner());
        // Dismissed elsewhere after the banner counted it.
        rig.model->settings()->dismissSpaceSuggestion(MeetingsRig::loose1);
        // No turn of the event loop lies between the dismissal and this click, so the button can't
        // count on a refreshed banner. Filing has to look at what is still suggested now: loose2
        // moves to Acme and loose1 stays without a space.
        view.fileAllButton()->click();
        QCOMPARE(rig.model->meetings()->find(MeetingsRig::loose2)->spaceID, std::optional<QString>(MeetingsRig::space));
        QCOMPARE(rig.model->meetings()->find(MeetingsRig::loose1)->spaceID, std::nullopt);
        // The grid eases into its new look and comes to rest.
        QVERIFY(view.fade()->isRunning());
        // The spring needs several frames, so the wait allows ten seconds for a slow machine, well
        // over the default five.
        QTRY_VERIFY_WITH_TIMEOUT(!view.fade()->isRunning(), 10000);
    }

    void theCardMenuAndTheClick() {
        MeetingsRig rig;
        rig.seeded();
        auto shownView = shown<MeetingsView>({1000, 900}, *rig.model, rig.nav, ScreenTable::desktop());
        MeetingsView &view = *shownView;
        // The menu is taken from the view and its actions are triggered directly. It is never
        // popped up, so no menu loop can block the test.
        QMenu *menu = view.menuFor(MeetingsRig::plain);
        QStringList top;
        for (QAction *a : menu->actions())
            top << a->text();
        QCOMPARE(top, QStringList({"Share\u2026", "Move to space", "Regenerate recap", "Delete"}));
        // "Acme" sits inside the "Move to space" submenu and is found because entry() goes down
        // into submenus.
        entry(menu, "Acme")->trigger();
        QCOMPARE(rig.model->meetings()->find(MeetingsRig::plain)->spaceID, std::optional<QString>(MeetingsRig::space));

        // The path is taken while the meeting still exists, so that it can be checked again after
        // the deletion.
        const QString file = rig.model->meetings()->store().path(MeetingsRig::filed);
        QVERIFY(QFile::exists(file));
        entry(view.menuFor(MeetingsRig::filed), "Delete")->trigger();
        // The file must be gone as soon as the action returns, but the row and its card may take
        // another turn of the event loop.
        QVERIFY(!QFile::exists(file));
        QTRY_COMPARE(view.rows()->rowCount(), 3);
        QVERIFY(!view.card(MeetingsRig::filed));

        // Hover, then a click anywhere on the card opens it.
        MeetingCard *card = view.card(MeetingsRig::plain);
        QTest::mouseMove(card, card->rect().center());
        // The enter event is sent by hand, so the hover does not depend on the window system
        // reporting the moved cursor to the card.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(card, &enter);
        // Hover is animated from 0 to 1. Waiting for the end gives the picture a settled look.
        QTRY_COMPARE(card->hoverProgress(), 1.0);
        test::saveShot(&view, "meetings-card-hovered");
        // The click lands 30 pixels in from the right edge at half height, away from the title.
        // The path must then hold just this meeting's id.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 30, card->height() / 2));
        QTRY_COMPARE(rig.nav.path(), QStringList{MeetingsRig::plain});
        QCOMPARE(rig.nav.shownSection(), MainNavigation::Section::Meetings);
    }

    void aNewMeetingInsertsOneCard() {
        MeetingsRig rig;
        rig.seeded();
        auto shownView = shown<MeetingsView>({1000, 900}, *rig.model, rig.nav, ScreenTable::desktop());
        MeetingsView &view = *shownView;
        // The pointer and the counter are noted first, since the test is about widgets being kept
        // and not about what they show.
        QWidget *kept = view.card(MeetingsRig::plain);
        const int created = view.grid()->widgetsCreated();
        // Zero days ago makes this the newest meeting, so it goes in front and the other four
        // cards move along. Exactly one widget may be made for it, and the card of the standup
        // must still be the same object.
        rig.model->meetings()->upsert(MeetingsRig::meeting("55555555-0000-4000-8000-000000000005", "Brand new", 0, 5));
        QTRY_COMPARE(view.rows()->rowCount(), 5);
        QTRY_VERIFY(view.card("55555555-0000-4000-8000-000000000005"));
        QCOMPARE(view.grid()->widgetsCreated(), created + 1);
        QCOMPARE(view.card(MeetingsRig::plain), kept);
    }

    void aLongerSearchStillFindsWhatChanged() {
        MeetingsRig rig;
        auto shownView = acmeSearched(rig);
        QVERIFY(shownView);
        MeetingsView &view = *shownView;
        view.searchField()->setText("acme b");
        // "acme b" matches the two billing titles. In "Acme invoices review" the word after "Acme"
        // begins with an i, so it drops out.
        QTRY_COMPARE(cardTitles(view), QStringList({"Acme billing invoices", "Acme billing sync"}));
        // Renamed while the search leaves it out: the next, longer search looks at it again.
        MeetingRecord renamed = *rig.model->meetings()->find(MeetingsRig::loose1);
        // This is a copy of the record, changed and then put back by upsert(), so the list only
        // sees the rename through its normal way in.
        renamed.title = "Acme billing review";
        rig.model->meetings()->upsert(renamed);
        view.searchField()->setText("acme bi");
        // Narrowing the last result would be enough for a longer search if nothing had changed.
        // Here loose1 was left out by "acme b" but matches "acme bi" under its new title, so a
        // changed meeting has to be judged afresh and not dropped with the earlier misses.
        QTRY_COMPARE(cardTitles(view), QStringList({"Acme billing invoices", "Acme billing review", "Acme billing sync"}));
        view.searchField()->setText("acme bil");
        QTRY_COMPARE(cardTitles(view), QStringList({"Acme billing invoices", "Acme billing review", "Acme billing sync"}));
        // A shorter search brings back what the longer left out.
        view.searchField()->setText("platform");
        // "platform" does not extend "acme bil", so the last result is no use to it: none of those
        // three meetings matches, and the one that does was left out before.
        QTRY_COMPARE(cardTitles(view), QStringList({"Platform standup"}));
        QTRY_VERIFY(view.card(MeetingsRig::plain)); // the grid lays out at the next turn
        QCOMPARE(view.card(MeetingsRig::plain)->chipTexts().size(), 4);
        view.searchField()->setText("pl");
        QTRY_COMPARE(cardTitles(view), QStringList({"Platform standup"}));
        view.searchField()->setText("");
        QTRY_COMPARE(view.rows()->rowCount(), 4);
        // A card taken back for another meeting shows only that meeting's terms.
        view.searchField()->setText("sync");
        QTRY_VERIFY(view.card(MeetingsRig::filed));
        // This meeting has one term, while the card of the standup had four chips. A reused card
        // that did not clear its old chips would show more than "Invoices" here.
        QCOMPARE(view.card(MeetingsRig::filed)->chipTexts(), QStringList({"Invoices"}));
    }

    // A meeting changed under a search (a pass may rewrite hundreds): its row
    // keeps the earlier version's verdict until the pool has judged the new
    // one, then follows it; its card shows the new version's words at once.
    void aMeetingChangedUnderASearchIsJudgedOnThePool() {
        MeetingsRig rig;
        auto shownView = acmeSearched(rig);
        QVERIFY(shownView);
        MeetingsView &view = *shownView;
        // Made after the first search has been applied, so it counts only what the two changes
        // below set off.
        QSignalSpy applied(view.rows(), &MeetingsFilter::searchApplied);
        MeetingRecord renamed = *rig.model->meetings()->find(MeetingsRig::loose2);
        // The new title no longer holds "acme". An attendee's address still does, yet the row is
        // expected to leave, so attendees take no part in the search.
        renamed.title = "Billing invoices";
        rig.model->meetings()->upsert(renamed);
        MeetingRecord longer = *rig.model->meetings()->find(MeetingsRig::filed);
        longer.transcript = std::vector<MeetingRecord::Line>{MeetingsRig::line(1, "three more words")};
        rig.model->meetings()->upsert(longer);
        // Checked before the event loop turns. The row already shows the new title but is still
        // listed, because its earlier verdict holds until the new one is in.
        QCOMPARE(cardTitles(view), QStringList({"Billing invoices", "Acme invoices review", "Acme billing sync"}));
        QTRY_COMPARE(cardTitles(view), QStringList({"Acme invoices review", "Acme billing sync"}));
        // Two meetings were changed, but their new verdicts arrive together as one applied result.
        QCOMPARE(applied.size(), 1);
        QTRY_VERIFY(view.card(MeetingsRig::filed));
        // The filter picks out the footer's word count, which must come from the new one-line
        // transcript.
        QCOMPARE(view.card(MeetingsRig::filed)->footerTexts().filter("words"), QStringList({"3 words"}));
    }

    // Meetings changed under a search without leaving or joining it (a
    // clean-up pass rewrites hundreds, slice by slice): judged again on the
    // pool, the rows stand as they are, with no layout change for the grid to
    // read every row again; the next change that does flip one still shows.
    void aChangeThatFlipsNoVerdictLeavesTheRows() {
        MeetingsRig rig;
        auto shownView = acmeSearched(rig);
        QVERIFY(shownView);
        MeetingsView &view = *shownView;
        const QStringList acme{"Acme billing invoices", "Acme invoices review", "Acme billing sync"};
        QSignalSpy applied(view.rows(), &MeetingsFilter::searchApplied);
        // The grid reacts to this signal by reading its rows again, so counting it shows whether a
        // result cost the grid any work.
        QSignalSpy laidOut(view.rows(), &QAbstractItemModel::layoutChanged);
        MeetingRecord longer = *rig.model->meetings()->find(MeetingsRig::filed);
        // The title keeps its "Acme", so this meeting matches before and after the change.
        longer.transcript = std::vector<MeetingRecord::Line>{MeetingsRig::line(1, "three more words")};
        rig.model->meetings()->upsert(longer);
        MeetingRecord outside = *rig.model->meetings()->find(MeetingsRig::plain);
        // This title matches "acme" neither before nor after, so no verdict flips on this side
        // either.
        outside.title = "Platform standup, again";
        rig.model->meetings()->upsert(outside);
        // A result is still applied, once for both changes. That makes the next check meaningful:
        // the judging is over and no layout change came of it.
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 20000);
        QCOMPARE(laidOut.size(), 0);
        QCOMPARE(cardTitles(view), acme);
        QTRY_VERIFY(view.card(MeetingsRig::filed));
        QCOMPARE(view.card(MeetingsRig::filed)->footerTexts().filter("words"), QStringList({"3 words"}));
        // Now the verdict does flip, from out to in. The same search must answer with a second
        // result and, for the first time, one layout change.
        outside.title = "Acme platform standup";
        rig.model->meetings()->upsert(outside);
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 2, 20000);
        QCOMPARE(laidOut.size(), 1);
        QCOMPARE(cardTitles(view).size(), 4);
        // Only membership is checked here, and the place of the new row is left open.
        QVERIFY(cardTitles(view).contains("Acme platform standup"));
    }

    // A search's result is one change: the cards that stay keep their widgets,
    // and each line is as tall as what its cards now show.
    void aSearchResultIsOneChange() {
        MeetingsRig rig;
        rig.seeded();
        auto shownView = shown<MeetingsView>({1000, 900}, *rig.model, rig.nav, ScreenTable::desktop());
        MeetingsView &view = *shownView;
        // The titles once the search's result is in and the grid laid out for it.
        auto found = [&view](const QString &text) {
            view.searchField()->setText(text);
            // Both conditions matter. Once the search is done the titles are right, but cards and
            // row heights may still be those of the last layout until the pending one has run. On
            // a timeout the marker text goes back to the comparison, which then fails with it.
            if (!QTest::qWaitFor([&view] { return !view.rows()->searching() && !view.grid()->layoutPending(); }, 20000))
                return QStringList({"(not applied)"});
            return cardTitles(view);
        };
        QCOMPARE(found("acme"), QStringList({"Acme billing invoices", "Acme invoices review", "Acme billing sync"}));
        // Loose2 matches both "acme" and "acme b", so its card has to survive the second search as
        // the same widget.
        QWidget *kept = view.card(MeetingsRig::loose2);
        QVERIFY(kept);
        QSignalSpy removed(view.rows(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(view.rows(), &QAbstractItemModel::rowsInserted);
        QSignalSpy laidOut(view.rows(), &QAbstractItemModel::layoutChanged);
        QCOMPARE(found("acme b"), QStringList({"Acme billing invoices", "Acme billing sync"}));
        // Going from three rows to two is announced as a single layout change and not as a removed
        // row. Whoever listens to this model must therefore read the row count again on
        // layoutChanged.
        QCOMPARE(laidOut.size(), 1);
        QVERIFY(removed.isEmpty() && inserted.isEmpty());
        QCOMPARE(view.card(MeetingsRig::loose2), kept);
        const int tall = view.grid()->rowRect(0).height(); // a card that offers a space
        QCOMPARE(found("sync"), QStringList({"Acme billing sync"}));
        // The only match is the filed meeting, whose card offers no space, so the line must shrink
        // and not keep the height of the cards it held before.
        QCOMPARE_LT(view.grid()->rowRect(0).height(), tall);
        QCOMPARE(found("invoices review"), QStringList({"Acme invoices review"}));
        // This match is an unfiled meeting with an offer, and the line grows back to the earlier
        // height.
        QCOMPARE(view.grid()->rowRect(0).height(), tall);
    }

    // Typed over before its result is in: only the latest search is shown.
    void aSearchTypedOverIsDropped() {
        MeetingsRig rig;
        rig.seeded();
        auto shownView = shown<MeetingsView>({1000, 900}, *rig.model, rig.nav, ScreenTable::desktop());
        MeetingsView &view = *shownView;
        // Set up before any typing, so that a result for the first text would be counted too.
        QSignalSpy applied(view.rows(), &MeetingsFilter::searchApplied);
        view.searchField()->setText("acme");
        view.searchField()->setText("platform");
        // Both texts were set within one turn of the event loop, so no result can have been shown
        // yet.
        QVERIFY(view.rows()->searching());
        QCOMPARE(view.rows()->rowCount(), 4); // the rows stay until the result is in
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 20000);
        // Had the first search been shown, the one result counted so far would be the one for
        // "acme". The applied text proves it is the later one.
        QCOMPARE(view.rows()->appliedSearch(), "platform");
        QCOMPARE(view.rows()->rowCount(), 1);
        QTRY_COMPARE(cardTitles(view), QStringList({"Platform standup"}));
    }

    void manyMeetingsKeepFewCards() {
        MeetingsRig rig;
        rig.build();
        std::vector<MeetingRecord> many;
        // The days repeat every 50 meetings, so twelve meetings share each start time. The order
        // must cope with equal dates.
        for (int i = 0; i < 600; ++i)
            many.push_back(MeetingsRig::meeting(JSON::newUUID(), QString("Meeting %1").arg(i), i % 50, 10));
        rig.model->meetings()->setMeetings(many);
        auto shownView = shown<MeetingsView>({1000, 700}, *rig.model, rig.nav, ScreenTable::desktop());
        MeetingsView &view = *shownView;
        QTRY_COMPARE(view.rows()->rowCount(), 600);
        QScrollBar *bar = view.grid()->verticalScrollBar();
        // Scrolls through the whole list in steps of 200 pixels, so that cards leave at the top
        // and come in at the bottom. The maximum is read again each time because it can change
        // while scrolling, and the jump after the loop covers a last step that falls short.
        for (int y = 0; y <= bar->maximum(); y += 200)
            bar->setValue(y);
        bar->setValue(bar->maximum());
        // The lines that fit, plus two for those cut off at the top and the bottom. With a
        // viewport of 600 and lines of 200, for instance, that is 5 lines, and in three columns at
        // most 3 × 5 × 3 = 45 live cards.
        const int lines = view.grid()->viewport()->height() / view.grid()->rowRect(0).height() + 2;
        QVERIFY2(view.grid()->liveWidgets().size() <= 3 * lines * view.grid()->columns(),
                 qPrintable(QString::number(view.grid()->liveWidgets().size())));
        // Live cards alone would not show cards being made and thrown away again. This counts
        // every card created during the scroll: under 60 for 600 meetings is only possible if they
        // are reused.
        QVERIFY(view.grid()->widgetsCreated() < 60);
    }

    void theDetailShowsHeaderTabsAndRegions() {
        MeetingsRig rig;
        rig.seeded();
        UserProfile profile = rig.model->data()->profile();
        profile.name = "Ada Lovelace";
        rig.model->data()->setProfile(profile);
        auto shownView = shown<MeetingDetailView>({1000, 900}, *rig.model, rig.nav, MeetingsRig::plain, ScreenTable::desktop());
        MeetingDetailView &view = *shownView;
        QVERIFY(!view.notFound());
        QCOMPARE(view.header()->titleText(), "Platform standup");
        QCOMPARE(view.header()->factTexts(), QStringList({"Dec 13, 2026, 12:00 PM", "1 h 5 min", "zoom", "No space", "Call ended"}));
        // The second attendee is a mailing list address and does not appear as a person.
        QCOMPARE(view.header()->peopleTexts(), QStringList({"Bob Smith <bob@example.com>"}));
        // Bob is met in this meeting: his chip opens the card about him, Escape closes it.
        PersonChip *bob = view.header()->personChips().value(0);
        // value(0) gives null when there are no chips, so an empty header fails here and does not
        // crash below.
        QVERIFY(bob && bob->person());
        auto *bobButton = bob->findChild<Chip *>();
        QVERIFY(bobButton);
        QCOMPARE(bobButton->toolTip(), "Who is Bob?");
        QTest::mouseClick(bobButton, Qt::LeftButton);
        QVERIFY(bob->showing());
        // "Yesterday" is counted from the rig's clock, as this meeting took place one day before
        // it.
        QVERIFY(bob->cardTexts().contains("1 meeting together \u00B7 last yesterday"));
        test::saveShot(bob->card(), "meeting-person-card");
        QTest::keyClick(bob->card(), Qt::Key_Escape);
        // Closing may take a moment, so it is waited for, while opening was expected at once.
        QTRY_VERIFY(!bob->showing());
        QCOMPARE(view.header()->topicTexts(), QStringList({"Rollout"}));
        QVERIFY(!view.header()->suggestionRow());
        // You spoke only once: no coaching tab.
        QCOMPARE(view.tabLabels(), QStringList({"Hints (4)", "Answers (1)", "Recap", "Transcript"}));
        QCOMPARE(view.effectiveTab(), MeetingDetailView::Tab::Hints);

        // Hints: groups and rows, by time inside a group.
        MeetingRowsModel *hints = view.hintRows();
        // Seven rows for four hints: the other three are group headings. Row 0 is the first
        // heading, and rows 1 and 2 are its hints, Rollback at 65 seconds and Canary at 3725.
        // Indexes into this model therefore count headings too.
        QCOMPARE(hints->rowCount(), 7);
        QCOMPARE(MeetingRules::groupHeading(hints->group(0)), "Likely new \u00B7 2");
        QCOMPARE(hints->hint(1).term, "Rollback");
        QCOMPARE(hints->hint(2).term, "Canary");
        // Widgets are made for rows when they are laid out, so the row is waited for and not
        // expected at once.
        QTRY_VERIFY(view.rows()->widgetForRow(2));
        test::saveShot(&view, "meeting-hints");

        // "I know this" dims the row on the spring, not at once.
        {
            // Forces the pending layout, so that the cards searched for next exist and are bound
            // to their rows.
            view.rows()->layoutNow();
            HintCard *rollback = nullptr;
            // The view may hold hint cards that are hidden at the moment, so a matching term is
            // not enough: the card also has to be visible within the view.
            for (HintCard *card : view.findChildren<HintCard *>())
                if (card->hint().term == "Rollback" && card->isVisibleTo(&view))
                    rollback = card;
            QVERIFY(rollback);
            // The dimming is read from the card's opacity effect, which the animation drives. It
            // rests at 1.0 for a new term and at 0.6 for a known one.
            auto *fade = qobject_cast<QGraphicsOpacityEffect *>(rollback->graphicsEffect());
            QVERIFY(fade);
            QCOMPARE(fade->opacity(), 1.0);
            QToolButton *know = nullptr;
            // The button has no text to go by, so it is found by its tooltip. A changed tooltip
            // makes the null check below fail.
            for (QToolButton *b : rollback->findChildren<QToolButton *>())
                if (b->toolTip() == "Never show this term again")
                    know = b;
            QVERIFY(know);
            know->click();
            QVERIFY(rig.model->data()->profile().knows("Rollback"));
            // The profile knows the term at once, but the card must not have jumped to its final
            // opacity yet. The wait after this sees it arrive there.
            QVERIFY(fade->opacity() > 0.6);
            QTRY_COMPARE_WITH_TIMEOUT(fade->opacity(), 0.6, 10000);
            // Taking the term back outside the card must bring the same card to full opacity
            // again, so it follows the model and not only its own button.
            rig.model->knownTerms()->markUnknown(rollback->hint());
            QTRY_COMPARE_WITH_TIMEOUT(fade->opacity(), 1.0, 10000);
        }

        // A hint's research shows as that row's change only.
        QSignalSpy changed(hints, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(hints, &QAbstractItemModel::modelReset);
        rig.model->termResearch()->research(hints->hint(2), MeetingsRig::plain);
        QTRY_VERIFY(!changed.isEmpty());
        // The first argument of dataChanged is the top left index. Row 2 is Canary, the hint just
        // researched, and as no reset came, the other rows keep their widgets.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);
        QCOMPARE(reset.size(), 0);

        view.selectTab(MeetingDetailView::Tab::Answers);
        MeetingsRig::settle(view);
        QTRY_VERIFY(view.rows()->widgetForRow(0));
        test::saveShot(&view, "meeting-answers");

        view.selectTab(MeetingDetailView::Tab::Recap);
        MeetingsRig::settle(view);
        const QStringList recap = view.tabTexts();
        QVERIFY(recap.contains("Key points"));
        QVERIFY(recap.contains("Action items (everyone)"));
        QVERIFY(recap.contains("The canary is out; the rollout finishes Friday."));
        // The button reads this way because the meeting has a recap. Without one it says "Write
        // recap", as the next test shows.
        QCOMPARE(view.recapButton()->text(), "Regenerate recap");
        QVERIFY(view.followUpCard());
        test::saveShot(&view, "meeting-recap");

        view.selectTab(MeetingDetailView::Tab::Transcript);
        MeetingsRig::settle(view);
        MeetingRowsModel *lines = view.lineRows();
        QCOMPARE(lines->rowCount(), 3);
        view.transcriptSearch()->setText("canary");
        // Compared right after typing: unlike the search over meetings, this one filters within
        // the call.
        QCOMPARE(lines->rowCount(), 2); // "Canary" capitalised too; the guess "Bob" is not searched
        view.transcriptSearch()->setText("bob");
        QCOMPARE(lines->rowCount(), 0);
        view.transcriptSearch()->setText("canary");
        // The filter still reads "canary" and shows two lines, but all three are copied. A known
        // speaker is written plainly, a guessed one gets "(probably)", and a line with neither has
        // no prefix.
        view.copyTranscriptButton()->click(); // always the whole transcript
        QCOMPARE(QApplication::clipboard()->text(),
                 "You: Morning, shall we start with the canary?\nBob (probably): The Canary went out at nine.\n"
                 "Anything else before we close?");
        view.transcriptSearch()->clear();
        MeetingsRig::settle(view);
        QTRY_VERIFY(view.rows()->widgetForRow(2));
        test::saveShot(&view, "meeting-transcript");
        // The search outlives a tab change.
        view.transcriptSearch()->setText("nine");
        view.selectTab(MeetingDetailView::Tab::Hints);
        view.selectTab(MeetingDetailView::Tab::Transcript);
        QCOMPARE(view.transcriptSearch()->text(), "nine");
        // Only the second line has the word. The filter must apply again to the rows and not just
        // fill the field.
        QCOMPARE(lines->rowCount(), 1);
    }

    void theOpeningTabAndTabsThatComeLater() {
        MeetingsRig rig;
        rig.seeded();
        // Settings are shared by the whole program, so the key is removed again further down,
        // before the views of later tests read it.
        Settings::setValue("openTab", "answers");
        MeetingRecord bare = MeetingsRig::meeting(JSON::newUUID(), "Bare", 0, 5);
        rig.model->meetings()->upsert(bare);
        MeetingDetailView view(*rig.model, rig.nav, bare.id, ScreenTable::desktop());
        view.show();
        MeetingsRig::settle(view);
        // Without answers there is no tab for them, so the preferred tab can't be opened and Hints
        // is shown in its place.
        QCOMPARE(view.tabLabels(), QStringList({"Hints (0)", "Recap", "Transcript"}));
        QCOMPARE(view.effectiveTab(), MeetingDetailView::Tab::Hints);
        QVERIFY(view.tabTexts().contains("No hints in this meeting"));
        QVERIFY(view.tabTexts().isEmpty() == false);
        SuggestedAnswer a;
        // One answer with nothing but an id is enough to bring up the tab.
        a.id = JSON::newUUID();
        bare.answers = std::vector<SuggestedAnswer>{a};
        rig.model->meetings()->upsert(bare);
        // The test has not picked a tab yet, so the preference still counts and the page moves to
        // Answers as soon as that tab exists.
        QTRY_COMPARE(view.effectiveTab(), MeetingDetailView::Tab::Answers);
        view.selectTab(MeetingDetailView::Tab::Recap);
        MeetingsRig::settle(view);
        QCOMPARE(view.recapButton()->text(), "Write recap");
        view.recapButton()->click(); // no transcript: nothing happens
        MeetingsRig::settle(view);
        QCOMPARE(view.recapButton()->text(), "Write recap");
        Settings::remove("openTab");

        // Deleted meanwhile: "Meeting not found".
        rig.model->placement()->deleteMeeting(bare.id);
        // The open page hears of the deletion by itself. The second view below is given an unknown
        // id from the start and must say the same at once.
        QTRY_VERIFY(view.notFound());
        test::saveShot(&view, "meeting-not-found");
        MeetingDetailView missing(*rig.model, rig.nav, "no-such-id", ScreenTable::desktop());
        QVERIFY(missing.notFound());
    }

    // The header's share button: not yet shared, and why a personal meeting opens the sheet too.
    void shareButtonSaysWhatItDoes_data() {
        QTest::addColumn<bool>("personal");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("work") << false << "Share the recap with your workspace or through a link";
        QTest::newRow("personal") << true
                                  << "Personal meetings stay on your computer; open to make it a work meeting and share it";
    }
    void shareButtonSaysWhatItDoes() {
        QFETCH(bool, personal);
        QFETCH(QString, tooltip);
        MeetingsRig rig;
        rig.seeded();
        MeetingRecord m = *rig.model->meetings()->find(MeetingsRig::plain);
        // Set before the page is built, so the header shows the right tooltip from its first
        // moment. The button stays enabled in both cases.
        m.personal = personal;
        rig.model->meetings()->upsert(m);
        auto shownView = shown<MeetingDetailView>({1000, 700}, *rig.model, rig.nav, MeetingsRig::plain, ScreenTable::desktop());
        QPushButton *share = shownView->header()->shareButton();
        QCOMPARE(share->text(), "Share");
        QCOMPARE(share->toolTip(), tooltip);
        QVERIFY(share->isEnabled());
        QVERIFY(!share->icon().isNull());
        MeetingsRig::settle(*shownView);
    }

    void aFailedMoveStaysOnTheMeetingWithItsReason() {
        MeetingsRig rig;
        rig.seeded();
        LocalWorkspace other = LocalWorkspaces::add();
        other.name = "Client";
        QList<LocalWorkspace> all = LocalWorkspaces::all();
        // add() returned a copy, so naming it does not rename the stored workspace. The list is
        // read, the entry with the same id is changed, and the whole list is written back.
        for (LocalWorkspace &w : all)
            if (w.id == other.id)
                w.name = "Client";
        LocalWorkspaces::setAll(all);
        const QString there = *WorkspacePlacement::folder(other);
        QVERIFY(QDir().mkpath(there));
        // A folder can't be made where a file of that name exists. The move therefore fails in the
        // same way on every machine, and also for a user whom permissions would not stop.
        QFile blocker(there + "/meetings"); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
        blocker.close();
        MeetingRecord m = *rig.model->meetings()->find(MeetingsRig::plain);
        // The suggestion is stored with the meeting, and the header's row with its two buttons
        // comes from it.
        m.suggestedWorkspace = other.id;
        rig.model->meetings()->upsert(m);
        auto shownView = shown<MeetingDetailView>({1000, 700}, *rig.model, rig.nav, MeetingsRig::plain, ScreenTable::desktop());
        MeetingDetailView &view = *shownView;
        QTRY_VERIFY(view.header()->suggestionRow());
        QCOMPARE(view.header()->moveButton()->text(), "Move to Client");
        QVERIFY(entry(view.header()->spaceMenu(), "Client"));
        view.header()->moveButton()->click();
        // Only the start is compared, as the reason after it may differ between systems.
        QTRY_VERIFY(view.header()->errorText().startsWith("Couldn't move “Platform standup”"));
        QVERIFY(!view.notFound());
        // A failed move must not take the meeting out of the list it came from, or it would be in
        // neither workspace.
        QVERIFY(rig.model->meetings()->find(MeetingsRig::plain));
        MeetingsRig::settle(view);
        test::saveShot(&view, "meeting-move-failed");
        // "Keep Here" drops the suggestion.
        view.header()->keepHereButton()->click();
        QTRY_VERIFY(!view.header()->suggestionRow());
        // Read from the file, so the suggestion does not come back at the next start.
        QCOMPARE(rig.stored(MeetingsRig::plain).suggestedWorkspace, std::nullopt);
    }

    void theFollowUpCardGoesThroughItsStates() {
        MeetingsRig rig;
        rig.seeded();
        test::ScriptedResponse slow = test::chatCompletionsReply("Hi all,\n\n**Decided:** hold prices.");
        // Each chunk of the reply waits 400 milliseconds. The drafting states thus last long
        // enough to be seen, where an instant reply could pass through them between two looks.
        for (auto &c : slow.chunks)
            c.delayMs = 400;
        // Replaces the instant reply the rig sets up in its constructor. The handler keeps its own
        // copy of the response.
        rig.llm.setHandler([slow](const test::ReceivedRequest &) { return slow; });
        MeetingRecord m = *rig.model->meetings()->find(MeetingsRig::plain);
        FollowUpCard card(*rig.model, m);
        card.resize(640, 420);
        card.show();
        QCOMPARE(card.state(), FollowUpCard::State::Empty);
        QVERIFY(card.explanation()->isVisible());
        QVERIFY(card.draftButton()->isEnabled());
        test::saveShot(&card, "followup-empty");

        // The card follows the stored record, as the recap tab hands it on.
        auto follow = [&] {
            // find() gives null once a meeting is gone, and the card then keeps what it last
            // showed.
            if (const MeetingRecord *now = rig.model->meetings()->find(MeetingsRig::plain))
                card.setMeeting(*now);
        };
        // The card is the context object, so the connection ends with it. Without this link the
        // card would keep the record it was made with and never see the draft saved to the list.
        connect(rig.model->meetings(), &MeetingList::meetingsChanged, &card, follow);
        card.draftButton()->click();
        // The first draft has its own state, with a label in place of the explanation. A later
        // draft goes through Redrafting, as there is already a text to show.
        QTRY_COMPARE(card.state(), FollowUpCard::State::DraftingFirst);
        QVERIFY(card.draftingLabel()->isVisible());
        QVERIFY(!card.explanation()->isVisible());
        test::saveShot(&card, "followup-drafting");
        QTRY_COMPARE_WITH_TIMEOUT(card.state(), FollowUpCard::State::Ready, 30000);
        QVERIFY(card.text().contains("hold prices"));
        QVERIFY(card.note()->isVisible());
        QVERIFY(card.emailSegment()->isChecked());
        test::saveShot(&card, "followup-ready");

        // An edit is saved to the meeting's file.
        card.editor()->setFocus();
        // Typing starts where the cursor is, so it is moved to the end first. The check below
        // looks at the end of the stored text.
        card.editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(card.editor(), " Thanks");
        // The file is read again at every try, since the edit is not expected there with the last
        // key.
        QTRY_VERIFY(rig.stored(MeetingsRig::plain).followUp->text.endsWith("Thanks"));

        // Slack redrafts; the picker keeps Email until the new draft is in.
        card.slackSegment()->click();
        QTRY_COMPARE(card.state(), FollowUpCard::State::Redrafting);
        QVERIFY(card.emailSegment()->isChecked());
        // The segments' common parent is disabled, which blocks both at once, so no second change
        // of style can be asked for while a draft is being written.
        QVERIFY(!card.emailSegment()->parentWidget()->isEnabled());
        test::saveShot(&card, "followup-redrafting");
        QTRY_COMPARE_WITH_TIMEOUT(card.state(), FollowUpCard::State::Ready, 30000);
        QVERIFY(card.slackSegment()->isChecked());
        // The choice is also kept in the settings, apart from this one meeting.
        QCOMPARE(Settings::string("followUpStyle"), "slack");

        // Copy: "Copied", back to "Copy" by itself.
        card.copyButton()->click();
        QCOMPARE(card.copyButton()->text(), "Copied");
        // The copy carries HTML, so bold text stays bold where it is pasted.
        QVERIFY(QApplication::clipboard()->mimeData()->hasHtml());
        QTRY_COMPARE_WITH_TIMEOUT(card.copyButton()->text(), "Copy", 10000);
    }

    // A meeting listed before its lines were read shows no count until they are.
    // A meeting listed before its lines are read says so, and shows them once they come.
    void aTranscriptNotReadYetSaysSo() {
        MeetingsRig rig;
        rig.seeded();
        MeetingRecord whole = MeetingsRig::meeting(JSON::newUUID(), "Read later", 0, 5);
        // The complete record is made first, and the listed one is a copy with its transcript
        // marked unread. Both share one id, so swapping them looks like the lines arriving for the
        // same meeting.
        whole.transcript.edit() = {MeetingsRig::line(1, "We start with the roadmap."), MeetingsRig::line(4, "Then the budget.")};
        MeetingRecord listed = whole;
        listed.transcript = MeetingRecord::Transcript::unread(std::nullopt, false);
        rig.model->meetings()->setMeetings({listed});
        Q_EMIT rig.model->meetings()->meetingsChanged();
        MeetingDetailView view(*rig.model, rig.nav, whole.id, ScreenTable::desktop());
        view.resize(760, 480);
        view.show();
        view.selectTab(MeetingDetailView::Tab::Transcript);
        MeetingsRig::settle(view);
        const QString reading = QString::fromUtf8("Reading the transcript\u2026");
        QVERIFY(view.tabTexts().contains(reading));
        // With no lines to copy yet, the button must not offer an empty transcript.
        QVERIFY(!view.copyTranscriptButton()->isEnabled());
        test::saveShot(&view, "meeting-transcript-unread");
        rig.model->meetings()->setMeetings({whole});
        // The signals are sent by the test after the swap, so the open page looks at the list
        // again whatever setMeetings() announces by itself.
        Q_EMIT rig.model->meetings()->meetingsReset();
        Q_EMIT rig.model->meetings()->meetingsChanged();
        QTRY_VERIFY(!view.tabTexts().contains(reading));
        // The selected tab must survive the reset.
        QCOMPARE(view.effectiveTab(), MeetingDetailView::Tab::Transcript);
        QVERIFY(view.copyTranscriptButton()->isEnabled());
        view.copyTranscriptButton()->click();
        QVERIFY(QApplication::clipboard()->text().contains("Then the budget."));
    }

    void aCardCountsOnlyLinesItKnows_data() {
        QTest::addColumn<std::optional<qint64>>("words");
        QTest::addColumn<QString>("shown");
        // No value means that the count is unknown, which differs from a count of zero, so the
        // card shows nothing at all. An empty expected text stands for that.
        QTest::newRow("not counted") << std::optional<qint64>() << QString();
        QTest::newRow("counted") << std::optional<qint64>(1234) << QString("1,234 words");
    }
    void aCardCountsOnlyLinesItKnows() {
        QFETCH(std::optional<qint64>, words);
        QFETCH(QString, shown);
        MeetingRecord m;
        m.id = JSON::newUUID();
        m.title = "Listed early";
        m.app = "manual";
        m.startedAt = QDateTime(QDate(2026, 12, 13), QTime(12, 0), QTimeZone::utc());
        m.endedAt = m.startedAt.addSecs(600);
        // The lines are unread in both rows. A word count may still come along with them, and then
        // the card can show it before the lines are there.
        m.transcript = MeetingRecord::Transcript::unread(words, false);
        MeetingCard card;
        card.show(m, false, std::nullopt, std::nullopt, nullptr);
        QCOMPARE(card.footerTexts().filter("words"), shown.isEmpty() ? QStringList() : QStringList{shown});
    }

    // A card is drawn from what it keeps of the meeting it shows: bound again
    // to another meeting (as the grid reuses cards at every search), it draws
    // exactly as a card made for that meeting, in the palette it has now.
    void aReusedCardDrawsAsANewOne_data() {
        // Names what the card shows before it is bound to the meeting under test. Each choice
        // leaves something behind that a careless reuse would draw again.
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("dark");
        QTest::newRow("more terms, wrapped and cut") << "terms" << false;
        QTest::newRow("an italic excerpt") << "summarizing" << false;
        QTest::newRow("the sample") << "sample" << false;
        QTest::newRow("another title, date and counts") << "other" << false;
        QTest::newRow("the theme switched") << "other" << true;
    }
    void aReusedCardDrawsAsANewOne() {
        QFETCH(QString, before);
        QFETCH(bool, dark);
        MeetingsRig rig;
        MeetingRecord first = rig.plainMeeting();
        bool summarizing = false;
        if (before == "terms") {
            // Twelve more terms with scores from 30 to 85 join the four of the record, more than
            // the card has room for.
            for (int i = 0; i < 12; ++i)
                first.hints.push_back(MeetingsRig::term(QString("Term number %1").arg(i), 30 + i * 5));
        } else if (before == "summarizing") {
            // The excerpt is italic when there is no recap yet and one is being written, so both
            // the record and the flag are set.
            first.summary.reset();
            summarizing = true;
        } else if (before == "sample") {
            first.app = SampleMeeting::app;
        } else {
            first.title = "A much longer title than the standup's, cut at the card's edge";
            // An earlier date and no attendees or hints, so the date, the counts and the chips all
            // have to change on reuse.
            first.startedAt = first.startedAt.addDays(-40);
            first.attendees.clear();
            first.hints.clear();
        }
        const MeetingRecord second = rig.plainMeeting();
        // Shown and laid out as the grid's cards are before they are drawn.
        const auto drawn = [](MeetingCard &card) {
            card.resize(330, card.cardHeight(false));
            // MeetingCard has its own show() that takes a meeting and hides the one of QWidget, so
            // the base version is named in full.
            card.QWidget::show();
            // Resizing and showing only post a layout request. It is delivered here, or the card
            // could be rendered with its old geometry.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage starts with undefined contents. Filling it gives both pictures the same
            // ground wherever the card paints nothing.
            image.fill(QColor(236, 236, 230));
            card.render(&image);
            return image;
        };
        MeetingCard reused;
        reused.show(first, summarizing, std::nullopt, std::nullopt, nullptr);
        // The first meeting has to be really drawn, so that whatever the card keeps from painting
        // exists before it is bound again.
        const QImage firstDrawn = drawn(reused);
        if (dark)
            reused.setPalette(test::darkPalette());
        reused.show(second, false, std::nullopt, std::nullopt, nullptr);
        MeetingCard fresh;
        if (dark)
            fresh.setPalette(test::darkPalette());
        fresh.show(second, false, std::nullopt, std::nullopt, nullptr);
        const QImage expected = drawn(fresh);
        // If both meetings looked alike, the comparison below would pass even for a card that
        // never changed. This rules that out.
        QVERIFY(expected != firstDrawn);
        QCOMPARE(drawn(reused), expected);
    }

    // The texts a card draws are its parts to assistive tools, each named by
    // its text, as its labels were, and they follow the meeting it shows.
    void aCardTellsAssistiveToolsWhatItDraws() {
        // The rig only supplies the record here, and no model is built.
        MeetingsRig rig;
        MeetingCard card;
        const auto parts = [&card] {
            QStringList out;
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&card);
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface *child = iface->child(i);
                // Each child must lead back to its card and to its own index, as assistive tools
                // walk in both directions. A mismatch goes into the list as text, so the
                // comparison fails and says which child it was.
                if (iface->indexOfChild(child) != i || child->parent() != iface)
                    out << QString("child %1 is not its card's").arg(i);
                // Children with an object behind them are real widgets, such as buttons. Only the
                // texts the card paints itself are collected.
                if (!child->object())
                    out << child->text(QAccessible::Name);
            }
            return out;
        };
        card.show(rig.plainMeeting(), false, std::nullopt, std::nullopt, nullptr);
        // Title, date, excerpt and then the terms by falling score, the order in which they are
        // drawn.
        QCOMPARE(parts(), QStringList({"Platform standup", "Sun, Dec 13, 12:00 PM \u00B7 1 h 5 min",
                                       "The canary is out; the rollout finishes Friday.", "Rollback", "Canary",
                                       "Blue-green", "Feature flag"}));
        MeetingRecord other = MeetingsRig::meeting(MeetingsRig::loose1, "Acme invoices review", 3, 20);
        other.hints = {MeetingsRig::term("Kubernetes", 85)};
        card.show(other, false, std::nullopt, std::nullopt, nullptr);
        // Three days before the clock is Friday, December 11. Without a recap or lines the excerpt
        // says so, and none of the four earlier terms may be left.
        QCOMPARE(parts(), QStringList({"Acme invoices review", "Fri, Dec 11, 12:00 PM \u00B7 20 min", "No transcript",
                                       "Kubernetes"}));
    }

    // A card as the grid shows it (its frame and shadow, the application's
    // square, terms, counts), resting and offering a space, paints on this
    // thread alone once the pictures cards share are drawn: with every thread
    // of Qt's global pool held, no fill of it waits there (each used to, a
    // few times per card at every search).
    void aCardPaintsOnThisThreadAlone_data() {
        QTest::addColumn<bool>("suggested");
        QTest::newRow("resting") << false;
        QTest::newRow("offering a space") << true;
    }
    void aCardPaintsOnThisThreadAlone() {
        QFETCH(bool, suggested);
        MeetingsRig rig;
        MeetingCard card;
        std::optional<SpaceSuggester::Suggestion> suggestion;
        if (suggested) {
            Space acme;
            acme.id = MeetingsRig::space;
            acme.name = QStringLiteral("Acme");
            suggestion = SpaceSuggester::Suggestion{acme, QStringLiteral("Mentions invoices")};
        }
        card.show(rig.plainMeeting(), false, std::nullopt, suggestion, nullptr);
        // The height depends on whether there is a row offering a space, so the same flag goes
        // into both.
        card.resize(330, card.cardHeight(suggested));
        // The card is never shown, so it is polished by hand to have its final style before it is
        // rendered.
        card.ensurePolished();
        const QColor page(236, 236, 230);
        // Clipped as the grid's paint events are, to more than one rectangle
        // (under a single one Qt blends without its spans).
        const QRegion shown = QRegion(card.rect()) - QRegion(0, 0, 4, 4);
        // Every rendering starts from the same filled image, since the results are compared pixel
        // by pixel.
        auto blank = [&] {
            QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(page);
            return image;
        };
        // Painted once before (the pictures every card copies are drawn, the
        // card laid out), then as the grid paints it.
        QImage before = blank();
        card.render(&before, {}, shown);
        before = blank();
        card.render(&before, {}, shown);
        // Makes sure that something was painted in the middle of the card, or two empty images
        // would count as equal.
        QVERIFY(before.pixelColor(card.width() / 2, card.height() / 2) != page);
        QImage image = blank();
        {
            // The block keeps the pool held for just this one rendering. ready() is checked first,
            // because with a free thread left the rendering would prove nothing. Painting that
            // waited for the pool would show in gaveUp().
            test::HeldPool pool(20000);
            QVERIFY(pool.ready());
            card.render(&image, {}, shown);
            QVERIFY(!pool.gaveUp());
        }
        // Painting without the pool must also give the same pixels, so nothing was left out to
        // avoid the wait.
        QCOMPARE(image, before);
    }

    void theSpeakingCard() {
        SpeakingStats s;
        // The values are chosen between round ones: 0.375 is shown as 38% and 2.26 as 2.3, both
        // rounded, while 75.9 seconds give 1:15, with the fraction dropped. A single question
        // needs the singular "question asked".
        s.talkShare = 0.375;
        s.wordsPerMinute = 142;
        s.fillersPerMinute = 2.26;
        s.topFillers = {"um", "you know"};
        s.longestStretch = 75.9;
        s.questionsAsked = 1;
        s.tips = {"Pause after a question and let the others answer before you go on; a long tip wraps within the card."};
        SpeakingCard card(s);
        card.resize(560, 10);
        // The long tip wraps, so the height depends on the width. The width is set first, then the
        // height that goes with it, or the size hint where the card gives no height for a width.
        card.resize(560, card.heightForWidth(560) > 0 ? card.heightForWidth(560) : card.sizeHint().height());
        card.show();
        const QStringList texts = card.texts();
        // Each text must be an entry of its own and not part of a longer one, so "1" is not found
        // by way of "1:15". A missing text is named in the failure message.
        for (const char *t : {"How you spoke", "38%", "142", "2.3", "1:15", "1", "question asked",
                                 "Most used fillers: \u201Cum\u201D, \u201Cyou know\u201D",
                                 "Measured on this computer from your side of the transcript; pace and stretches are estimates."})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        // Minutes are not carried over into hours.
        QCOMPARE(SpeakingCard::clock(3600), "60:00");
        test::saveShot(&card, "speaking-card");
    }
};

DODUVADIV_TEST_MAIN(TestMeetingsUi)

} // namespace tst_meetings

#include "tst_meetings_ui.moc"
