/*
 * Drives the share sheet, the shared recap page and the Team page's pushed recaps with real clicks
 * and keys against a fake account server. Each test sets up its own rig, puts shares or scripted
 * refusals on the server, opens the widget and waits for it to load before acting. It then checks
 * both sides: what the widget shows, and which requests reached the server with what JSON. The
 * sheet tests use SheetRig, whose model exists only after start(); the recap tests use RecapRig,
 * whose model is built in its constructor.
 */
#include "support/TestMain.h"
#include "screens/sharing/SharingRig.h"
#include "model/navigation/MainNavigation.h"
#include "widgets/LazyRows.h"
#include "screens/sharing/ActionItemRow.h"
#include "screens/sharing/CommentsSection.h"
#include "screens/sharing/ShareRecapSheet.h"
#include "screens/sharing/SharedRecapView.h"
#include "screens/team/TeamView.h"

#include "base/JSON.h"
#include "support/UiShots.h"
#include "widgets/ScreenTable.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_sharing_ui {

using test::FakeAccountServer;
using test::RecapRig;
using test::person;
using Content = ShareRecapSheet::Content;

// The limit in milliseconds for each wait on the server; a wait ends as soon as its condition
// holds, so a high value costs time only on failure.
constexpr int wait = 30000;

// Without a recap the summary stays unset, which is what makes the sheet show NoRecap. The
// personal flag has three states, and nullopt means nobody has decided yet.
MeetingRecord meeting(const QString &title, bool recap, std::optional<bool> personal = std::nullopt) {
    const QDateTime start(QDate(2026, 12, 10), QTime(9, 0), Qt::UTC);
    MeetingRecord m(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(1800), {}, {}, {},
                    std::nullopt, std::nullopt);
    m.personal = personal;
    if (recap)
        m.summary = MeetingSummary{"We agreed on the plan.", {"Ship Friday"}, {"Ann: write notes"}, {}, std::nullopt};
    return m;
}

// A rig signed in (or not) with a team, and one meeting in the model.
struct SheetRig : test::TeamModelRig {
    // Null until start() is called, so open() must come after it.
    std::unique_ptr<AppModel> model;
    MeetingRecord m;
    explicit SheetRig(bool signedIn = true, bool recap = true, std::optional<bool> personal = std::nullopt)
        : TeamModelRig(signedIn, true), m(meeting("Pricing <b>review</b>", recap, personal)) {}
    // Kept apart from the constructor so that a test can put shares on the server before the model
    // is built and first talks to it.
    void start() {
        model = build();
        model->meetings()->upsert(m);
    }
    // The user's share of the meeting, as the server keeps it.
    FakeAccountServer::Share *serverShare() {
        // Meeting ids are matched without regard to case. The result is null if the meeting isn't
        // shared, and it points into the server's list, so fetch it again after the list changes.
        for (FakeAccountServer::Share &s : server.shares)
            if (s.meetingId.compare(m.id, Qt::CaseInsensitive) == 0)
                return &s;
        return nullptr;
    }
    // The sheet works on the rig's model, so the rig has to outlive it; the tests declare the rig
    // first, which destroys the sheet first.
    std::unique_ptr<ShareRecapSheet> open() {
        auto sheet = std::make_unique<ShareRecapSheet>(*model, m, ScreenTable::desktop());
        sheet->show();
        return sheet;
    }
};

// The recap and its discussion come from two requests, so both must have arrived before a test
// uses the comments or the assignments.
bool loaded(SharedRecapView &v) { return v.state()->shared() && v.state()->thread(); }
// A macro and not a function, because a failed QTRY check returns from the function it stands in,
// and that has to be the test itself. On failure it prints the page's own problem text.
#define QTRY_LOADED(v)                                                                                           \
    QTRY_VERIFY2_WITH_TIMEOUT(loaded(v), qPrintable((v).state()->problem().value_or("still loading")), wait)

// A check box or toggle clicked on its box, where a user clicks.
void toggle(QAbstractButton *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

class TestSharingUi : public QObject {
    Q_OBJECT

private Q_SLOTS:

    // The first three columns set up the rig, the other two are the expected content and the name
    // of the screenshot.
    void sheetCases_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("recap");
        // An optional, so that "undecided" and "not personal" are separate inputs; the first row
        // leaves it undecided and still gets the form.
        QTest::addColumn<std::optional<bool>>("personal");
        QTest::addColumn<Content>("content");
        QTest::addColumn<QString>("shot");
        QTest::newRow("signed in, a recap: the form") << true << true << std::optional<bool>() << Content::Form
                                                      << "share-sheet-form";
        QTest::newRow("signed out: sign in first") << false << true << std::optional<bool>() << Content::SignIn
                                                   << "share-sheet-signed-out";
        QTest::newRow("no recap yet") << true << false << std::optional<bool>(false) << Content::NoRecap
                                      << "share-sheet-no-recap";
        QTest::newRow("personal") << true << true << std::optional<bool>(true) << Content::Personal
                                  << "share-sheet-personal";
    }
    // Opens the sheet in each state, checks which buttons belong to it, and leaves with Escape.
    // The form and personal rows take extra steps of their own on the way.
    void sheetCases() {
        QFETCH(bool, signedIn);
        QFETCH(bool, recap);
        QFETCH(std::optional<bool>, personal);
        QFETCH(Content, content);
        QFETCH(QString, shot);
        SheetRig rig(signedIn, recap, personal);
        rig.start();
        auto sheet = rig.open();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), wait);
        QCOMPARE(sheet->content(), content);
        // The meeting's title holds markup on purpose: the tags must appear as typed.
        QCOMPARE(sheet->titleText(), QString("Share \u201CPricing <b>review</b>\u201D"));
        QCOMPARE(sheet->width(), ShareRecapSheet::sheetWidth);
        // The main button only with the form; Stop Sharing only with a share.
        QCOMPARE(sheet->mainButton()->isVisibleTo(sheet.get()), content == Content::Form);
        QVERIFY(!sheet->stopButton()->isVisibleTo(sheet.get()));
        QVERIFY(sheet->cancelButton()->isVisibleTo(sheet.get()));
        if (content == Content::Form) {
            // Never shared: the active team is chosen.
            QCOMPARE(sheet->state().workspace, std::optional<QString>(rig.alpha));
            QVERIFY(sheet->teamToggle()->isChecked());
            QCOMPARE(sheet->teamToggle()->text(), QString("Share with Alpha"));
            QCOMPARE(sheet->mainButton()->text(), QString("Share"));
            QVERIFY(sheet->mainButton()->isEnabled());
            QVERIFY(sheet->noteText().startsWith("Shared: the recap, key points, action items and terms explained. "));
            toggle(sheet->transcriptToggle());
            QVERIFY(sheet->noteText().contains("terms explained, and the transcript. Never shared"));
            // The dark shot is taken first and the default palette put back, so the shot after
            // this block has the normal colours.
            sheet->setPalette(test::darkPalette());
            QVERIFY(!test::saveShot(sheet.get(), shot + "-dark").isEmpty());
            sheet->setPalette(QPalette());
        }
        QVERIFY(!test::saveShot(sheet.get(), shot).isEmpty());
        if (content == Content::Personal) {
            // The button turns the live record into a work meeting; the form follows at once.
            QTest::mouseClick(sheet->workButton(), Qt::LeftButton);
            // Looks the record up in the model, since rig.m is the test's own copy and still says
            // personal.
            QCOMPARE(rig.model->meetings()->find(rig.m.id)->personal, std::optional<bool>(false));
            QCOMPARE(sheet->content(), Content::Form);
            QVERIFY(sheet->mainButton()->isVisibleTo(sheet.get()));
        }
        QTest::keyClick(sheet.get(), Qt::Key_Escape);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(rig.requestsTo("shares"), 0); // opening and closing sends nothing
    }

    // The first share with a link makes one, copies it and stays open; a
    // second save keeps it and closes.
    void firstLinkThenUpdate() {
        // The defaults matter here: signed in, with a recap, and personal undecided, so the sheet
        // opens on the form.
        SheetRig rig;
        rig.start();
        auto sheet = rig.open();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), wait);
        toggle(sheet->teamToggle()); // link only
        // With the team off and no link yet there is nobody to share with, so saving is barred
        // until the link is switched on.
        QVERIFY(!sheet->mainButton()->isEnabled());
        toggle(sheet->linkToggle());
        QVERIFY(sheet->daysPicker()->isVisibleTo(sheet.get()));
        QCOMPARE(sheet->daysPicker()->currentText(), QString("30 days"));
        sheet->daysPicker()->setCurrentIndex(0); // 7 days
        QVERIFY(sheet->mainButton()->isEnabled());
        // A known text goes in first, so the later comparison can't pass on something an earlier
        // test left in the clipboard.
        QGuiApplication::clipboard()->setText("before");
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        QVERIFY(!sheet->mainButton()->isEnabled()); // working
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->state().working, wait);
        // The choices made above turn into JSON: link on becomes "new", the first entry of the
        // picker becomes 7 days, and the team switched off becomes a null workspace.
        const QJsonObject sent = rig.lastTo("shares").json();
        QCOMPARE(sent.value("link").toString(), QString("new"));
        QCOMPARE(sent.value("linkDays").toInt(), 7);
        // isNull() is false for a missing key, so this also proves that the workspace was sent as
        // an explicit null.
        QVERIFY(sent.value("workspace").isNull());
        QVERIFY(sheet->isVisible());
        // The share's id is known only after the save, so the expected address is put together
        // here.
        const QString url = "https://links.team.test/" + rig.serverShare()->id;
        QCOMPARE(QGuiApplication::clipboard()->text(), url);
        QCOMPARE(sheet->copyButton()->text(), QString("Copied"));
        QCOMPARE(sheet->linkText(), url);
        QVERIFY(sheet->expiryText().startsWith("Works until "));
        // The choice of days belongs to making a link; once one exists its expiry text takes that
        // place.
        QVERIFY(!sheet->daysPicker()->isVisibleTo(sheet.get()));
        QCOMPARE(sheet->mainButton()->text(), QString("Update"));
        QVERIFY(sheet->stopButton()->isVisibleTo(sheet.get()));
        QVERIFY(!test::saveShot(sheet.get(), "share-sheet-link").isEmpty());

        // Return is Update: the link is kept and the sheet closes.
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), wait);
        QCOMPARE(sheet->result(), int(QDialog::Accepted));
        // "keep" and not "new": a second "new" would ask for another link when the first has
        // already been handed out.
        QCOMPARE(rig.lastTo("shares").json().value("link").toString(), QString("keep"));
        // The model holds on to the address after the sheet has closed.
        QCOMPARE(rig.model->shares()->shareLink(rig.m.id), std::optional<QString>(url));
    }

    // A live link made on another computer has no address here: Update
    // keeps it rather than making a new one.
    void aLinkStoredElsewhereIsKept() {
        SheetRig rig;
        // The share is on the server before the model is built, so this model never saw the reply
        // that carried the link's address.
        rig.server.shares.append(FakeAccountServer::Share{"share-x", rig.server.me, rig.m.id, rig.alpha, {}, true,
                                                          std::nullopt, {}, {}, {}});
        rig.start();
        auto sheet = rig.open();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), wait);
        QVERIFY(sheet->state().linkOn);
        // The link is on but has no text to show; those two facts together are the case under
        // test.
        QCOMPARE(sheet->linkText(), QString());
        QCOMPARE(sheet->mainButton()->text(), QString("Update"));
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), wait);
        QCOMPARE(rig.lastTo("shares").json().value("link").toString(), QString("keep"));
        QVERIFY(rig.serverShare()->hasLink);
    }

    // A refused save must leave the sheet open with its choices intact, so that the user can
    // simply press the button again.
    void failuresStayInTheSheet() {
        SheetRig rig;
        rig.start();
        // The scripted refusal answers one request only; the second save below gets the server's
        // normal reply.
        rig.server.script("POST", "shares", FakeAccountServer::refusal(500, "The server is <b>down</b>"));
        auto sheet = rig.open();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), wait);
        toggle(sheet->transcriptToggle());
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->problemText(), std::optional<QString>("The server is <b>down</b>"), wait);
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->mainButton()->isEnabled());
        // The transcript was switched on before the failed save, so this shows that the choice
        // outlived the failure.
        QVERIFY(sheet->state().withTranscript);
        QCOMPARE(sheet->state().workspace, std::optional<QString>(rig.alpha));
        QVERIFY(!test::saveShot(sheet.get(), "share-sheet-problem").isEmpty());
        // The next save clears the line first, then shares.
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        // Checked straight after the click and without waiting, because the old text has to go
        // when the save starts, not when it ends.
        QCOMPARE(sheet->problemText(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), wait);
        QVERIFY(rig.serverShare());
    }

    // A shared meeting made personal since: Stop Sharing is there, and refused.
    void stopSharing() {
        // The same share is stopped twice, first for a work meeting, where it succeeds, then for a
        // personal one.
        for (const bool personal : {false, true}) {
            SheetRig rig(true, true, personal);
            rig.server.shares.append(FakeAccountServer::Share{"share-y", rig.server.me, rig.m.id, rig.alpha, {},
                                                              false, std::nullopt, {}, {}, {}});
            rig.start();
            auto sheet = rig.open();
            // The stop button depends on the server's share having been found, so the wait covers
            // it as well as the loading.
            QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded() && sheet->stopButton()->isVisibleTo(sheet.get()), wait);
            // Opening the sheet may already have made requests, so the refusal is measured against
            // this count and not against zero.
            const qsizetype before = rig.requestsTo("shares");
            QTest::mouseClick(sheet->stopButton(), Qt::LeftButton);
            if (personal) {
                QTRY_COMPARE_WITH_TIMEOUT(sheet->problemText(),
                                          std::optional<QString>("Personal meetings can't be shared."), wait);
                // The refusal is made on this side: the count hasn't moved, so nothing was sent.
                QCOMPARE(rig.requestsTo("shares"), before);
                QVERIFY(sheet->isVisible());
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), wait);
                // Stopping is a save like any other, to the same endpoint, with the link "off" and
                // a null workspace.
                QCOMPARE(rig.lastTo("shares").json().value("link").toString(), QString("off"));
                QVERIFY(rig.lastTo("shares").json().value("workspace").isNull());
            }
        }
    }

    // Checks a whole recap page against the data in RecapRig, from the header down to the
    // comments, including the values that are empty, unparsable or full of markup.
    void recapPage() {
        RecapRig rig;
        SharedRecapView v(*rig.model, "sh1");
        v.resize(900, 1100);
        v.show();
        // Read right after show(), before any reply has been waited for.
        QCOMPARE(v.look(), SharedRecapView::Look::Loading);
        QTRY_LOADED(v);
        QCOMPARE(v.look(), SharedRecapView::Look::Shown);
        QCOMPARE(v.titleText(), QString("Pricing review"));
        const QStringList chips = v.chipTexts();
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips.mid(1), QStringList({"42 min", "Shared by Ann Lee"}));
        QCOMPARE(v.summaryText(), QString("We chose the <i>new</i> tiers."));
        // The rig's topics are empty, so no heading for them may appear in this list.
        QCOMPARE(v.headings(), QStringList({"Key points", "Action items", "Terms explained", "Transcript"}));
        QCOMPARE(v.termLines(), QStringList({"ARR \u2014 Annual recurring revenue"}));
        // Key-point bullets are the small dots.
        QCOMPARE(v.findChild<QLabel *>("bullet")->size(), QSize(5, 5));
        // An empty list yields no widget at all, not an empty one with a heading.
        QCOMPARE(SharedRecapView::list("T", {}, "circle.fill", &v), nullptr);
        // The transcript opens collapsed; times as m:ss below an hour.
        QVERIFY(!v.transcript()->isVisibleTo(&v));
        QTest::mouseClick(v.transcriptToggle(), Qt::LeftButton);
        QVERIFY(v.transcript()->isVisibleTo(&v));
        QCOMPARE(v.transcript()->document()->begin().text(), QString("59:59  Ann: Hello"));
        QCOMPARE(v.transcript()->document()->lastBlock().text(), QString("1:00:00  No speaker"));

        // The recap's notice was marked read, here and on the server.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo("notifications/read"), 1, wait);
        // The rig's only notice is "n1", and it is matched to this page by its share id "sh1".
        QCOMPARE(rig.lastTo("notifications/read").json().value("ids").toArray(), QJsonArray({"n1"}));

        // Comments: "You" for one's own, the time only where it parses, "edited".
        CommentsSection *comments = v.comments();
        QCOMPARE(comments->rows()->rowCount(), 2);
        CommentRow *ann = comments->row("c1");
        CommentRow *mine = comments->row("c2");
        QCOMPARE(ann->authorText(), QString("Ann Lee"));
        QVERIFY(!ann->timeText().isEmpty());
        QVERIFY(!ann->menuButton()->isVisibleTo(ann)); // neither own nor deletable
        QCOMPARE(mine->authorText(), QString("You"));
        // The creation time is "junk", so the time is left blank while the "edited" mark still
        // shows.
        QCOMPARE(mine->timeText(), QString());
        QVERIFY(mine->editedShown());
        QCOMPARE(mine->menuTexts(), QStringList({"Edit", "Delete"}));
        // The mention is emphasised as a format, the text stays plain.
        QTextCursor at(ann->body()->document());
        // charFormat() describes the character before the cursor. In "Ping @bob" the mention
        // covers characters 5 to 8, so position 7 reads the "b" at 6, and position 2 reads the "i"
        // at 1, which is outside it.
        at.setPosition(7); // inside "@bob"
        QCOMPARE(at.charFormat().fontWeight(), int(QFont::DemiBold));
        at.setPosition(2);
        QVERIFY(at.charFormat().fontWeight() != int(QFont::DemiBold));
        QCOMPARE(ann->body()->toPlainText(), QString("Ping @bob about it"));

        // Opening the transcript may have moved the page, so it goes back to the top for the
        // shots.
        v.scrollArea()->verticalScrollBar()->setValue(0);
        QVERIFY(!test::saveShot(&v, "shared-recap").isEmpty());
        v.setPalette(test::darkPalette());
        QVERIFY(!test::saveShot(&v, "shared-recap-dark").isEmpty());
    }

    // The two requests fail separately: without the recap there is no page to show, but without
    // the discussion the recap can still be read.
    void recapFailures() {
        {
            RecapRig rig;
            rig.server.script("GET", "shares/sh1", FakeAccountServer::refusal(404, "No such <share>"));
            SharedRecapView v(*rig.model, "sh1");
            v.show();
            QTRY_COMPARE_WITH_TIMEOUT(v.look(), SharedRecapView::Look::Failed, wait);
            QCOMPARE(v.failedText(), QString("No such <share>"));
            QVERIFY(!test::saveShot(&v, "shared-recap-failed").isEmpty());
            // The discussion is asked for only once the recap has arrived, so a refused recap
            // leaves this at zero.
            QCOMPARE(rig.requestsTo("shares/sh1/discussion"), 0);
        }
        {
            RecapRig rig;
            rig.server.script("GET", "shares/sh1/discussion", FakeAccountServer::refusal(500, "Thread down"));
            SharedRecapView v(*rig.model, "sh1");
            v.show();
            QTRY_COMPARE_WITH_TIMEOUT(v.problemShown(), std::optional<QString>("Thread down"), wait);
            // The problem is shown on the page, which stays in place instead of turning into the
            // failed look.
            QCOMPARE(v.look(), SharedRecapView::Look::Shown);
            // No discussion: plain boxes, no menus, no sending; the notice stays unread.
            QVERIFY(!v.itemRow(1)->menuButton()->isVisibleTo(v.itemRow(1)));
            QVERIFY(!v.itemRow(1)->doneBox()->isEnabled());
            QVERIFY(!v.comments()->sendButton()->isEnabled());
            QCOMPARE(rig.requestsTo("notifications/read"), 0);
        }
    }

    // Walks through assigning, marking done, unassigning and a refused change, checking the row
    // and the JSON sent at each step.
    void actionItems() {
        RecapRig rig;
        SharedRecapView v(*rig.model, "sh1");
        v.resize(900, 1000);
        v.show();
        QTRY_LOADED(v);
        QCOMPARE(v.itemRows()->rowCount(), 3);
        // These pointers are used to the end of the test, across several reloads: the page updates
        // its rows in place and must not replace them.
        ActionItemRow *draft = v.itemRow(0), *email = v.itemRow(1);
        // Assigned by Cy to Bob: the user is neither, nor the owner.
        QCOMPARE(email->menuButton()->text(), QString("bob@team.test"));
        QCOMPARE(email->menuButton()->toolTip(), QString("Assigned by <b>Cy</b>"));
        QVERIFY(!email->doneBox()->isEnabled());
        QCOMPARE(email->doneBox()->toolTip(),
                 QString("Only the person it's assigned to, or who assigned it, can mark it done."));
        // The empty entry is the separator. It and "Unassign" appear only on an item that has an
        // assignee, so the draft's menu below ends after the four people.
        QCOMPARE(email->menuTexts(), QStringList({"Me (you)", "Ann Lee", "bob@team.test", "<b>Cy</b>", "", "Unassign"}));
        QCOMPARE(draft->menuButton()->text(), QString("Assign"));
        QCOMPARE(draft->menuTexts(), QStringList({"Me (you)", "Ann Lee", "bob@team.test", "<b>Cy</b>"}));

        // Assign to the user: after the server and the reload, "You" and a box the user may tick.
        draft->menu()->actions().at(0)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(draft->menuButton()->text(), QString("You"), wait);
        QCOMPARE(rig.lastTo("shares/sh1/assign").json(),
                 QJsonObject({{"item", "Draft the FAQ"}, {"email", "me@team.test"}}));
        QVERIFY(draft->doneBox()->isEnabled());
        QCOMPARE(draft->doneBox()->toolTip(), QString("Mark done"));
        QTest::mouseClick(draft->doneBox(), Qt::LeftButton);
        // The box stays unticked after the click until the server has agreed, so a refused change
        // would have nothing to undo.
        QVERIFY(!draft->doneBox()->isChecked()); // only the reply ticks it
        QTRY_VERIFY_WITH_TIMEOUT(draft->done(), wait);
        QVERIFY(draft->doneBox()->isChecked());
        QVERIFY(draft->textLabel()->font().strikeOut());
        QCOMPARE(rig.lastTo("shares/sh1/done").json(), QJsonObject({{"item", "Draft the FAQ"}, {"done", true}}));
        QVERIFY(!test::saveShot(&v, "shared-recap-items").isEmpty());

        // Unassign sends a null address; a failed change keeps the row and shows the text.
        email->menu()->actions().last()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(email->menuButton()->text(), QString("Assign"), wait);
        // The key must be there with a null value; if it were left out, isNull() would be false.
        QVERIFY(rig.lastTo("shares/sh1/assign").json().value("email").isNull());
        // Queued just before the next change, so it hits that one; the same change made again
        // further down goes through.
        rig.server.script("POST", "shares/sh1/assign", FakeAccountServer::refusal(403, "Not on this recap"));
        email->menu()->actions().at(1)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(v.problemShown(), std::optional<QString>("Not on this recap"), wait);
        // The row still shows the state the server holds, not the one that was asked for.
        QCOMPARE(email->menuButton()->text(), QString("Assign"));
        // A later success clears it.
        email->menu()->actions().at(1)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(email->menuButton()->text(), QString("Ann Lee"), wait);
        QCOMPARE(v.problemShown(), std::nullopt);
    }

    // Follows a comment through writing, sending, editing, a failed send and deleting, with
    // mentions completed from the suggestions and typed by hand.
    void commentsWithMentions() {
        RecapRig rig;
        SharedRecapView v(*rig.model, "sh1");
        v.resize(900, 1000);
        v.show();
        QTRY_LOADED(v);
        CommentsSection *c = v.comments();
        // The user is never offered.
        QCOMPARE(c->people().size(), size_t(3));
        QVERIFY(!c->sendButton()->isEnabled());
        c->setDraft("  \n\t ");
        QVERIFY(!c->sendButton()->isEnabled());
        // The shortcut is tried as well as the button, since it must not get round the rule that a
        // blank draft isn't sent.
        QTest::keyClick(c->field(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(rig.requestsTo("shares/sh1/comments"), 0);
        c->setDraft(QString());

        // Typed as keys, as a user would: a bare "@" offers all three people, and "an" after it
        // leaves only Ann Lee.
        QTest::keyClicks(c->field(), "thanks @");
        QCOMPARE(c->suggestionButtons().size(), 3);
        QTest::keyClicks(c->field(), "an");
        QCOMPARE(c->suggestionButtons().size(), 1);
        QVERIFY(!test::saveShot(&v, "shared-recap-suggestions").isEmpty());
        QTest::mouseClick(c->suggestionButtons().first(), Qt::LeftButton);
        // The pick replaces the "@an" typed so far with the full name and adds a space, ready for
        // the next word.
        QCOMPARE(c->draft(), QString("thanks @Ann Lee "));
        QVERIFY(c->field()->hasFocus());
        QVERIFY(c->suggestionRow()->isHidden());
        QTest::keyClicks(c->field(), "and @bo");
        QTest::mouseClick(c->suggestionButtons().first(), Qt::LeftButton);
        // Bob has no name, so the part of his address before the "@" stands in for it.
        QCOMPARE(c->draft(), QString("thanks @Ann Lee and @bob "));

        QTest::keyClick(c->field(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(c->rows()->rowCount(), 3, wait);
        // The body is sent without the draft's trailing space, and the mentions go as addresses,
        // in the order they appear in the text.
        QCOMPARE(rig.lastTo("shares/sh1/comments").json(),
                 QJsonObject({{"body", "thanks @Ann Lee and @bob"},
                              {"mentions", QJsonArray{"ann@team.test", "bob@team.test"}}}));
        QCOMPARE(c->draft(), QString());
        QCOMPARE(rig.requestsTo("shares/sh1/discussion"), 1); // applied from the reply, not reloaded

        // Edit one's own comment; Ctrl+Return in the edit field saves.
        CommentRow *mine = c->row("c2");
        // Calls edit() directly instead of opening the row's menu; the menu's entries are checked
        // in recapPage.
        c->edit(mine->comment());
        QVERIFY(mine->editField()->isVisibleTo(mine));
        QCOMPARE(mine->editField()->toPlainText(), QString("Mine"));
        mine->editField()->setPlainText("   ");
        QVERIFY(!mine->saveButton()->isEnabled());
        mine->editField()->setPlainText("Mine, @cy");
        QTest::keyClick(mine->editField(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!c->editing(), wait);
        // "@cy" was typed without picking a suggestion and is still resolved to an address.
        QCOMPARE(rig.lastTo("shares/sh1/comments/c2/edit").json().value("mentions").toArray(),
                 QJsonArray({"cy@team.test"}));
        QCOMPARE(c->row("c2")->body()->toPlainText(), QString("Mine, @cy"));

        // A failed send keeps the draft and shows the server's words.
        rig.server.script("POST", "shares/sh1/comments", FakeAccountServer::refusal(500, "Try later"));
        c->setDraft("keep me");
        QTest::mouseClick(c->sendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(v.problemShown(), std::optional<QString>("Try later"), wait);
        QCOMPARE(c->draft(), QString("keep me"));
        QVERIFY(c->sendButton()->isEnabled());

        // Delete acts at once and does not clear the problem.
        c->remove(c->row("c2")->comment());
        QTRY_COMPARE_WITH_TIMEOUT(c->rows()->rowCount(), 2, wait);
        // row() gives null for an id that is no longer listed.
        QVERIFY(!c->row("c2"));
        // The problem from the failed send is still the one shown, although a later request has
        // succeeded.
        QCOMPARE(v.problemShown(), std::optional<QString>("Try later"));
    }

    // Each recap the Team page pushes is a page of its own: the second never
    // acts on the first.
    void aNewRecapIsANewPage() {
        RecapRig rig;
        // A copy, so the changes below leave "sh1" on the server as it was.
        FakeAccountServer::Share other = rig.share();
        other.id = "sh2";
        other.recap.insert("title", "Other recap");
        other.comments = QJsonArray{};
        // Added after the model was built, which is fine because a recap is fetched when its page
        // opens.
        rig.server.shares.append(other);
        MainNavigation nav;
        TeamView team(*rig.model, nav, ScreenTable::desktop());
        team.resize(1000, 900);
        team.show();
        team.setPath({"sh1"});
        auto *first = team.pushedPage()->findChild<SharedRecapView *>();
        QVERIFY(first);
        QCOMPARE(first->id(), QString("sh1"));
        // Replaces the path instead of extending it, so the pushed page is now the one for "sh2".
        team.setPath({"sh2"});
        auto *second = team.pushedPage()->findChild<SharedRecapView *>();
        QVERIFY(second && second != first);
        QCOMPARE(second->id(), QString("sh2"));
        // Sending needs the discussion, so the page has to be fully loaded before the draft is
        // sent.
        QTRY_LOADED(*second);
        QCOMPARE(second->titleText(), QString("Other recap"));
        second->comments()->setDraft("for two");
        QTest::mouseClick(second->comments()->sendButton(), Qt::LeftButton);
        // The wait for the request to "sh2" comes first; only then does the zero for "sh1" below
        // mean anything.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo("shares/sh2/comments"), 1, wait);
        QCOMPARE(rig.requestsTo("shares/sh1/comments"), 0);
    }
};

} // namespace tst_sharing_ui

using tst_sharing_ui::TestSharingUi;
// The test class is defined in this .cpp file, so the moc output for its Q_OBJECT has to be
// included after it, or the program would not link.
DODUVADIV_TEST_MAIN(TestSharingUi)
#include "tst_sharing_ui.moc"
