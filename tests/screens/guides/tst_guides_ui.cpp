/*
 * Drives the guides section and its writer, review and guide sheets with synthetic clicks and
 * keys, against a fake account server and scripted writing replies. A test seeds a rig, builds a
 * screen or a single sheet on it, waits for the data, then checks what the widgets show, what the
 * model holds and which requests were sent. Checks made directly after an action pin down
 * behaviour that must happen at once, while the QTRY checks let events run until an answer
 * arrives. Screenshots are saved on the way.
 */
#include "support/TestMain.h"
#include "screens/guides/GuidesRig.h"

#include "screens/guides/GuideDraftSheets.h"
#include "screens/guides/GuideEditor.h"
#include "screens/guides/GuideRow.h"
#include "screens/guides/GuideSheet.h"
#include "widgets/LazyRows.h"

#include "base/DateStyle.h"
#include "richtext/MarkdownView.h"
#include "support/UiShots.h"
#include "widgets/HomeSectionHeader.h"
#include "widgets/TeamProblemRow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_guides_ui {

using test::GuidesRig;
using test::GuidesScreen;
constexpr int wait = GuidesRig::wait;

// Delivers the event directly, so the real pointer need not move, and synchronously, so the caller
// can check the result on the next line.
void hover(QWidget *w, bool on) {
    QHoverEvent e(on ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
    QCoreApplication::sendEvent(w, &e);
}

// Matches the whole text and gives null when there is no such item. Tests use the null to prove an
// item is absent; callers that trigger the result need the item to exist.
QAction *menuItem(QMenu *menu, const QString &text) {
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// A sheet of its own for one listed guide, on a page that has loaded the list.
struct SheetScreen : GuidesScreen {
    // Being in the derived struct, the sheet is destroyed before the model it refers to.
    std::unique_ptr<GuideSheet> sheet;
    // A list that doesn't load is only logged here, so the test fails later, at its own checks.
    SheetScreen(const GuidesRig &rig, int guides) : GuidesScreen(rig) {
        if (!ready(guides))
            qWarning("the guides did not load");
    }
    // The index counts in the model's list order and isn't checked, so it must be below the count
    // given to the constructor. Opening again replaces the earlier sheet and ends references to
    // it.
    GuideSheet &open(int index) {
        sheet = std::make_unique<GuideSheet>(*model, model->guides()->teamGuides()[size_t(index)]);
        sheet->show();
        return *sheet;
    }
};

// Each test function builds its own rig, so server, drafts and model start afresh. The clipboard
// and the application palette belong to the whole process and do carry over.
class TestGuidesUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The three guides cover the row variants: a preview with one author, an empty body with a
    // different editor, and an author without an account whose update time can't be read.
    void draftAndGuidesShowTogether() {
        GuidesRig rig;
        rig.addGuide("g1", "Sales onboarding", "Start with the pricing deck. Then shadow two calls.", "ann@team.test");
        rig.addGuide("g2", "Support handbook", "", "ann@team.test", "bob@team.test");
        rig.addGuide("g3", "On-call", "Pager rules", "dee@team.test", {}, "not a date");
        const GuideDraft draft = rig.addDraft("Welcome to Alpha");
        GuidesScreen s(rig);
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QVERIFY(s.ready(3));
        GuidesSection &g = s.section();
        // A waiting draft decides the state even though guides are listed; the rows stay visible
        // below it.
        QCOMPARE(g.state(), GuidesSection::State::DraftReady);
        QVERIFY(g.draftShown());
        QCOMPARE(g.draftTitle(), draft.title);
        QVERIFY(!g.emptyShown());
        QVERIFY(!g.writingShown());
        QCOMPARE(g.header()->link()->text(), QString("Write a guide…"));
        QCOMPARE(g.rows()->rowCount(), 3);
        QCOMPARE(g.row(0)->titleText(), QString("Sales onboarding"));
        QCOMPARE(g.row(0)->previewText(), QString("Start with the pricing deck. Then shadow two calls."));
        // The time is relative: addGuide's default update time has to fall on the day before the
        // present for "yesterday" to appear, so changing that default changes these bylines too.
        QCOMPARE(g.row(0)->bylineText(), QString("By Ann Lee \u00B7 yesterday"));
        QCOMPARE(g.row(1)->previewText(), QString()); // no preview: title and byline only
        QCOMPARE(g.row(1)->bylineText(), QString("By Ann Lee \u00B7 edited by <b>Bob</b> yesterday"));
        // A nameless author by address; an unreadable time leaves its part empty.
        QCOMPARE(g.row(2)->bylineText(), QString("By dee@team.test \u00B7 "));

        QVERIFY(!g.row(0)->chevronShown());
        hover(g.row(0), true);
        QVERIFY(g.row(0)->chevronShown());
        QVERIFY(!test::saveShot(s.view.get(), "guides-section").isEmpty());
        // Only this view's palette changes; the empty QPalette set afterwards gives it back the
        // inherited colours.
        s.view->setPalette(test::darkPalette());
        QVERIFY(!test::saveShot(s.view.get(), "guides-section-dark").isEmpty());
        s.view->setPalette(QPalette());
        hover(g.row(0), false);
        QVERIFY(!g.row(0)->chevronShown());

        // Discard at once, no question; the list keeps the empty state away.
        QTest::mouseClick(g.discardButton(), Qt::LeftButton);
        QVERIFY(!g.draftShown());
        QCOMPARE(g.state(), GuidesSection::State::Listing);
        QVERIFY(!g.emptyShown());
        // A new store on the same file shows that the discard reached the disk and not just the
        // model's memory.
        QVERIFY(!GuideDraftStore(rig.env.path("guide-drafts.json")).draft(rig.alpha));

        // A row opens its guide.
        QTest::mouseClick(g.row(1), Qt::LeftButton, {}, QPoint(40, 10));
        QVERIFY(g.guideSheet());
        QCOMPARE(g.guideSheet()->listed().id, QString("g2"));
        // Window modality blocks the window the sheet belongs to and leaves other top-level
        // windows usable.
        QCOMPARE(g.guideSheet()->windowModality(), Qt::WindowModal);
    }

    void emptyStateWritingAndTheWriter() {
        GuidesRig rig;
        rig.configureProvider();
        // The term is in place before the model is built, so no separate glossary load is needed
        // here, unlike in the next test.
        rig.server.team(rig.alpha)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        GuidesScreen s(rig);
        QVERIFY(s.ready(0));
        GuidesSection &g = s.section();
        QCOMPARE(g.state(), GuidesSection::State::Empty);
        QVERIFY(g.emptyShown());
        QVERIFY(!test::saveShot(s.view.get(), "guides-empty").isEmpty());

        // Both buttons open the writer.
        QTest::mouseClick(g.header()->link(), Qt::LeftButton);
        QVERIFY(g.writerSheet());
        // The section doesn't have to drop its pointer during reject(), so the test waits for it
        // to become null before opening another writer.
        g.writerSheet()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!g.writerSheet(), wait);
        QTest::mouseClick(g.emptyButton(), Qt::LeftButton);
        GuideWriterSheet *w = g.writerSheet();
        QVERIFY(w);
        QCOMPARE(w->width(), 600);
        QVERIFY(!test::saveShot(w, "guide-writer").isEmpty());
        // Cancel sends nothing.
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!g.writerSheet(), wait);
        // A run takes its prompt through one of two lists, depending on whether sources are
        // searched, so both must be empty to prove that nothing was sent.
        QVERIFY(rig.runner->state->workspacePrompts.isEmpty() && rig.runner->state->fastPrompts.isEmpty());

        // Return in the field writes; with sources on, the note says so.
        rig.runner->state->workspace.push_back(test::Reply::ok("# Welcome aboard\nRead this.", 1500));
        // The reply waits in the workspace list because this run searches the sources; runs
        // without the search take theirs from the fast list. Its delay keeps the writing state up
        // long enough to be checked.
        QTest::mouseClick(g.emptyButton(), Qt::LeftButton);
        // Each opening makes a new sheet, so the old pointer can't be used again.
        w = g.writerSheet();
        // The outer spaces are deliberate: the last check of this test expects them in the draft's
        // focus.
        QTest::keyClicks(w->focusField(), " new AE ");
        w->searchToggle()->setChecked(true);
        QTest::keyClick(w->focusField(), Qt::Key_Return);
        // No wait here: Return must start the run before the key event has finished.
        QVERIFY(w->started());
        QCOMPARE(w->noteText(), QString("Reading your team's notes and sources…"));
        QVERIFY(!test::saveShot(w, "guide-writer-writing").isEmpty());
        // Writing takes the place of both the empty state and the header link, so a second run
        // can't be started from the section meanwhile.
        QCOMPARE(g.state(), GuidesSection::State::Writing);
        QVERIFY(g.writingShown());
        QVERIFY(!g.emptyShown());
        QVERIFY(!g.header()->link());
        // The writer closes itself when the draft comes; the section offers it.
        QTRY_VERIFY_WITH_TIMEOUT(!g.writerSheet(), wait);
        QCOMPARE(g.state(), GuidesSection::State::DraftReady);
        // The title comes from the heading of the reply: "# Welcome aboard" gives "Welcome
        // aboard".
        QCOMPARE(g.draftTitle(), QString("Welcome aboard"));
        QCOMPARE(s.model->guides()->guideDrafts().value(rig.alpha).focus, QString(" new AE "));
    }

    // A writer closes itself only for a run it started. Here the run is started on the model while
    // the sheet is still asking, and its failure must leave the sheet open.
    void aWriterStillAskingStaysOpenWhenAWritingEnds() {
        GuidesRig rig;
        rig.configureProvider();
        GuidesScreen s(rig);
        QVERIFY(s.ready(0));
        GuidesSection &g = s.section();
        // The failure is queued on the fast list because the run below is started without
        // searching the sources.
        rig.runner->state->fast.push_back(test::Reply::error("boom", 300));
        rig.server.team(rig.alpha)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        // The term was added after the page had loaded, so the model has to fetch the glossary
        // before the run starts.
        doduvadiv::waitFor(s.model->glossary()->loadTeamGlossary());
        g.openWriter();
        GuideWriterSheet *w = g.writerSheet();
        s.model->guides()->startGuide(QString(), false);
        // Checked before events run: the open writer has to follow the model's state at once, not
        // when the run ends.
        QVERIFY(!w->writeButton()->isEnabled()); // one run per team
        // The section puts its own words before the runner's reason, here "boom".
        QTRY_COMPARE_WITH_TIMEOUT(g.problemText(), QString("Couldn't write the guide: boom"), wait);
        QVERIFY(g.writerSheet());
        // The team's run is over, so the same sheet can start the next one.
        QVERIFY(w->writeButton()->isEnabled());
        QVERIFY(!test::saveShot(s.view.get(), "guides-problem").isEmpty());
    }

    // Three cases: the id is in the loaded list, only on the server, or in neither place.
    void notificationRequests_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("listed: opens without a fetch") << "g1" << true << true;
        QTest::newRow("new on the server: one fetch, opens") << "g2" << false << true;
        QTest::newRow("nowhere: one fetch, nothing opens") << "nope" << false << false;
    }
    void notificationRequests() {
        QFETCH(QString, id);
        QFETCH(bool, listed);
        QFETCH(bool, opens);
        GuidesRig rig;
        rig.addGuide("g1", "Sales onboarding", "x");
        GuidesScreen s(rig);
        QVERIFY(s.ready(1));
        // Added after the list was loaded, so the model doesn't know this guide until it fetches
        // again. The "nope" row adds it too, so that fetch brings a change but still not the id
        // asked for.
        if (!listed)
            rig.addGuide("g2", "Fresh guide", "y");
        // The spy must be connected before the request is set, since a listed guide is taken
        // inside setOpenGuide.
        QSignalSpy taken(&s.section(), &GuidesSection::requestTaken);
        s.model->guides()->setOpenGuide(id);
        // A listed guide opens at once, without asking the server.
        if (listed)
            QCOMPARE(taken.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(taken.size(), 1, wait);
        // The request is cleared whether or not a guide was found; left in place, it could open a
        // sheet at some later reload.
        QCOMPARE(s.model->guides()->openGuide(), std::nullopt);
        QCOMPARE(bool(s.section().guideSheet()), opens);
        if (opens)
            QCOMPARE(s.section().guideSheet()->listed().id, id);
    }

    void reviewRequests_data() {
        QTest::addColumn<bool>("draft");
        QTest::newRow("no draft: cleared, nothing opens") << false;
        QTest::newRow("a draft: its review opens") << true;
    }
    // Both rows expect the request to be accepted and then cleared. Only the review sheet depends
    // on there being a draft.
    void reviewRequests() {
        QFETCH(bool, draft);
        GuidesRig rig;
        if (draft)
            rig.addDraft();
        GuidesScreen s(rig);
        // Zero guides in both rows, because a draft isn't part of the team's list.
        QVERIFY(s.ready(0));
        // The route a tapped notification takes.
        QVERIFY(s.model->guides()->openGuideDraftFromNotification(rig.alpha));
        // Nothing waits between the call and this check, so the section must take the request
        // synchronously.
        QVERIFY(!s.model->guides()->reviewGuideDraft());
        QCOMPARE(bool(s.section().reviewSheet()), draft);
    }

    // Follows one draft through two reviews: the first is cancelled after edits, the second is
    // shared. What the first leaves in the store is what the second starts from.
    void theReviewSharesTheDraftOrKeepsIt() {
        GuidesRig rig;
        rig.addDraft("Welcome to Alpha", "# Welcome\nRead this.");
        GuidesScreen s(rig);
        QVERIFY(s.ready(0));
        GuidesSection &g = s.section();
        QTest::mouseClick(g.reviewButton(), Qt::LeftButton);
        GuideReviewSheet *r = g.reviewSheet();
        QVERIFY(r);
        QCOMPARE(r->size(), QSize(760, 640));
        GuideEditor *e = r->editor();
        // The same editor serves the review and the guide sheet; there the button says "Save", as
        // it changes an existing guide.
        QCOMPARE(e->saveButton()->text(), QString("Share with Team"));
        QCOMPARE(e->title(), QString("Welcome to Alpha"));
        QVERIFY(!test::saveShot(r, "guide-review").isEmpty());
        r->setPalette(test::darkPalette());
        QVERIFY(!test::saveShot(r, "guide-review-dark").isEmpty());
        r->setPalette(QPalette());

        // Edits and Cancel leave the stored draft as written.
        e->titleField()->setText("Changed");
        e->textField()->setPlainText("changed");
        QTest::mouseClick(e->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!g.reviewSheet(), wait);
        // The model still has the title from before the edit, so the editor works on its own copy.
        QCOMPARE(s.model->guides()->guideDrafts().value(rig.alpha).title, QString("Welcome to Alpha"));
        QTest::mouseClick(g.reviewButton(), Qt::LeftButton);
        // The first sheet is gone, so r and the editor must be fetched again; e must not be used
        // from here on.
        r = g.reviewSheet();
        QCOMPARE(r->editor()->title(), QString("Welcome to Alpha"));

        // Share: a new guide from the trimmed title and the text as it is; the draft goes, the sheet closes.
        r->editor()->titleField()->setText("  Welcome, Alpha\t");
        r->editor()->textField()->setPlainText("\n# Hi\n\n");
        QTest::mouseClick(r->editor()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!g.reviewSheet(), wait);
        const test::AccountRequest sent = rig.lastSave();
        QCOMPARE(sent.json().value("title").toString(), QString("Welcome, Alpha"));
        QCOMPARE(sent.json().value("body").toString(), QString("\n# Hi\n\n"));
        // Without an id the save makes a new guide. Saving from a guide sheet sends one, such as
        // "g1", to change that guide.
        QVERIFY(!sent.json().contains("id"));
        QVERIFY(!s.model->guides()->guideDrafts().contains(rig.alpha));
        // The row appears once the list has caught up with the save, which may be after the sheet
        // has closed, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(g.rows()->rowCount(), 1, wait);
        QCOMPARE(g.state(), GuidesSection::State::Listing);
    }

    // The draft can be discarded while its review is open. The sheet then says that it is gone,
    // and must do so without waiting for events.
    void aReviewWhoseDraftWentShowsSo() {
        GuidesRig rig;
        rig.addDraft();
        GuidesScreen s(rig);
        QVERIFY(s.ready(0));
        s.section().openReview();
        GuideReviewSheet *r = s.section().reviewSheet();
        QVERIFY(!r->goneShown());
        s.model->guides()->discardGuideDraft();
        QVERIFY(r->goneShown());
    }

    // Takes one edit through blank input, a refused save and a successful one, in the same sheet.
    void editorSavesTrimmedAndShowsFailures() {
        GuidesRig rig;
        rig.addGuide("g1", "Sales onboarding", "# Sales\n\nHello");
        SheetScreen s(rig, 1);
        GuideSheet &sheet = s.open(0);
        // The list carries the guide without waiting for its text, which the sheet fetches itself.
        // Editing starts after that text has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(sheet.content(), GuideSheet::Content::Showing, wait);
        QTest::mouseClick(sheet.editButton(), Qt::LeftButton);
        QCOMPARE(sheet.content(), GuideSheet::Content::Editing);
        GuideEditor *e = sheet.editor();
        // While editing: only the title, author and Done stay in the header; no link bar.
        for (QWidget *w : std::initializer_list<QWidget *>{sheet.copyButton(), sheet.editButton(), sheet.linkButton(),
                                                           sheet.deleteButton()})
            QVERIFY(!w->isVisibleTo(&sheet));
        // isVisibleTo asks whether the widget would show if the sheet did, so the answer doesn't
        // depend on the state of the sheet's own window.
        QVERIFY(sheet.doneButton()->isVisibleTo(&sheet));
        QCOMPARE(e->saveButton()->text(), QString("Save"));
        QVERIFY(e->previewPane()->isVisibleTo(e));
        QCOMPARE(e->preview()->markdown(), QString("# Sales\n\nHello"));
        QVERIFY(!test::saveShot(&sheet, "guide-editor").isEmpty());
        // Hides the preview and then shows it again, so the later steps run with the pane in its
        // first state.
        QTest::mouseClick(e->previewToggle(), Qt::LeftButton);
        QVERIFY(!e->previewPane()->isVisibleTo(e));
        QTest::mouseClick(e->previewToggle(), Qt::LeftButton);

        // Blank title or text: no save.
        e->titleField()->setText(" \t ");
        QVERIFY(!e->saveButton()->isEnabled());
        // The title is valid again before the text is blanked, so only the text can be what
        // disables the button in the next check.
        e->titleField()->setText(" Sales 101 ");
        e->textField()->setPlainText("\n \n");
        QVERIFY(!e->saveButton()->isEnabled());
        e->textField()->setPlainText("# Sales\n\nUpdated");

        // A refused save keeps the edits and says why; the next attempt clears it first.
        rig.server.script("POST", "workspaces/" + rig.alpha + "/guides",
                          test::FakeAccountServer::refusal(409, "Someone changed this guide meanwhile"));
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        // The button changes in the click itself. Being disabled until the answer comes, it can't
        // send the same save twice.
        QCOMPARE(e->saveButton()->text(), QString("Saving…"));
        QVERIFY(!e->saveButton()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(e->problem(), std::optional<QString>("Someone changed this guide meanwhile"), wait);
        // The spaces are still in the field: trimming applies to what is sent, and " Sales 101 "
        // goes out as "Sales 101".
        QCOMPARE(e->title(), QString(" Sales 101 "));
        QVERIFY(sheet.editing());
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        // Checked right after the click, before an answer can arrive, so the old reason must be
        // cleared when the attempt starts.
        QCOMPARE(e->problem(), std::nullopt);
        // Saved: back to reading, the guide fetched again.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.editing(), wait);
        // The newest save is the second attempt, which the server accepted; the scripted refusal
        // applied to the first one only.
        const test::AccountRequest sent = rig.lastSave();
        QCOMPARE(sent.json().value("id").toString(), QString("g1"));
        QCOMPARE(sent.json().value("title").toString(), QString("Sales 101"));
        // Leaving edit mode doesn't mean the new text is there yet, so the test waits for the
        // fetched body.
        QTRY_COMPARE_WITH_TIMEOUT(sheet.guide()->body, std::optional<QString>("# Sales\n\nUpdated"), wait);
        QCOMPARE(sheet.titleText(), QString("Sales 101"));
    }

    void thePreviewKeepsUpWithTyping() {
        GuidesRig rig;
        rig.addDraft("Draft", "# Draft\n");
        GuidesScreen s(rig);
        QVERIFY(s.ready(0));
        s.section().openReview();
        GuideEditor *e = s.section().reviewSheet()->editor();
        // Typing has to go after "# Draft\n"; the expected Markdown is that text followed by the
        // typed words.
        e->textField()->moveCursor(QTextCursor::End);
        // Opening the review may already have drawn the preview, so only renders after this point
        // are counted.
        const int before = e->previewRenders();
        // Keys that queue up faster than the preview draws share renders; the last one is never lost.
        QTest::keyClicks(e->textField(), "Some **bold** words");
        QTRY_COMPARE_WITH_TIMEOUT(e->preview()->markdown(), QString("# Draft\nSome **bold** words"), wait);
        // "Some **bold** words" is 19 characters, so the limit is one render for each key. Fewer
        // are fine, as long as the final text is drawn.
        QVERIFY(e->previewRenders() - before <= 19);
        QVERIFY(!e->previewPending());
    }

    void sheetShowsTheGuideAndItsLink() {
        GuidesRig rig;
        // The reference lets the test add a link to the stored guide before the model loads the
        // list.
        auto &listed = rig.addGuide("g1", "Sales onboarding", "# Sales\n\n- Shadow two calls\n- Read the deck",
                                    "dee@team.test");
        listed.hasLink = true;
        listed.linkExpires = 1798804800000.0; // 2027-01-01 12:00 UTC
        SheetScreen s(rig, 1);
        GuideSheet &sheet = s.open(0);
        // The list's link state shows before the text has come.
        QCOMPARE(sheet.content(), GuideSheet::Content::Loading);
        QCOMPARE(sheet.size(), QSize(760, 640));
        QCOMPARE(sheet.titleText(), QString("Sales onboarding"));
        QCOMPARE(sheet.authorText(), QString("Shared by dee@team.test"));
        QCOMPARE(sheet.linkBarText(), QString("Anyone with the link can read this guide."));
        // The expected text uses the same date formatter as the product code, so the check holds
        // whatever the locale.
        QCOMPARE(sheet.expiryText(), "Expires " + DateStyle::abbreviated(QDateTime(QDate(2027, 1, 1), QTime(12, 0), Qt::UTC)));
        // Nothing can be copied until the guide's text has arrived.
        QVERIFY(!sheet.copyButton()->isVisibleTo(&sheet));

        QTRY_COMPARE_WITH_TIMEOUT(sheet.content(), GuideSheet::Content::Showing, wait);
        QCOMPARE(sheet.view()->markdown(), QString("# Sales\n\n- Shadow two calls\n- Read the deck"));
        for (QWidget *w : std::initializer_list<QWidget *>{sheet.copyButton(), sheet.editButton(), sheet.linkButton(),
                                                           sheet.deleteButton(), sheet.doneButton()})
            QVERIFY(w->isVisibleTo(&sheet));
        // As the dialog's default button, Done is what Return presses.
        QVERIFY(sheet.doneButton()->isDefault());
        QVERIFY(!test::saveShot(&sheet, "guide-sheet").isEmpty());
        {
            // The text takes the application's colours when it is made, as the desktop gives them.
            const QPalette light = QApplication::palette();
            QApplication::setPalette(test::darkPalette());
            // A second sheet on the same guide, made after the palette change. Changing the
            // palette of the first would not show the colours taken at construction.
            GuideSheet dark(*s.model, sheet.listed());
            dark.show();
            QTRY_COMPARE_WITH_TIMEOUT(dark.content(), GuideSheet::Content::Showing, wait);
            QVERIFY(!test::saveShot(&dark, "guide-sheet-dark").isEmpty());
            QApplication::setPalette(light);
        }
        QTest::mouseClick(sheet.copyButton(), Qt::LeftButton);
        // The clipboard gets the Markdown source, not the rendered text.
        QCOMPARE(QGuiApplication::clipboard()->text(), *sheet.guide()->body);

        // A link that never expires: on the clipboard, in the bar, and in the list once reloaded.
        menuItem(sheet.linkMenu(), "Never expires")->trigger();
        // Triggering the item starts the request at once, and the button stays disabled until the
        // answer, so two link changes can't overlap.
        QVERIFY(sheet.linking());
        QCOMPARE(sheet.linkButton()->text(), QString("Sharing…"));
        QVERIFY(!sheet.linkButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.linking(), wait);
        QCOMPARE(sheet.newLink(), std::optional<QString>("https://guides.team.test/g1"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("https://guides.team.test/g1"));
        QCOMPARE(sheet.linkBarText(), QString("Link copied: https://guides.team.test/g1"));
        QCOMPARE(sheet.expiryText(), QString("Never expires"));
        QVERIFY(!test::saveShot(&sheet, "guide-sheet-link").isEmpty());
        // A link that doesn't expire is asked for with 0 days.
        QCOMPARE(rig.lastTo("workspaces/" + rig.alpha + "/guides/g1/link").json(),
                 (QJsonObject{{"link", "new"}, {"days", 0}}));

        // Turned off: no link in the sheet or the list, and nothing to turn off.
        menuItem(sheet.linkMenu(), "Turn Off Link")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.linking(), wait);
        QCOMPARE(sheet.newLink(), std::nullopt);
        QCOMPARE(sheet.linkBarText(), QString());
        // menuItem finds nothing, which shows that the item is removed once there is no link, not
        // merely disabled.
        QVERIFY(!menuItem(sheet.linkMenu(), "Turn Off Link"));

        // A refused link leaves the guide showing with the reason above the divider.
        rig.server.script("POST", "workspaces/" + rig.alpha + "/guides/g1/link",
                          test::FakeAccountServer::refusal(403, "Links are off for this team"));
        menuItem(sheet.linkMenu(), "Expires in 7 days")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.linking(), wait);
        QCOMPARE(sheet.problemLine()->problem(), QString("Links are off for this team"));
        QVERIFY(sheet.problemLine()->isVisibleTo(&sheet));
        // A refused link is a problem beside the guide and must not turn the sheet to Failed,
        // which is kept for a guide that couldn't be fetched.
        QCOMPARE(sheet.content(), GuideSheet::Content::Showing);
        QVERIFY(sheet.linkButton()->isEnabled());
    }

    // Goes through the three outcomes in order: dismissed, refused, deleted. The second guide
    // shows that only the chosen one leaves the list.
    void deleteAsksThenClosesOrStays() {
        GuidesRig rig;
        rig.addGuide("g1", "Sales onboarding", "x");
        rig.addGuide("g2", "Support", "y");
        SheetScreen s(rig, 2);
        GuideSheet &sheet = s.open(0);
        QTRY_COMPARE_WITH_TIMEOUT(sheet.content(), GuideSheet::Content::Showing, wait);
        QTest::mouseClick(sheet.deleteButton(), Qt::LeftButton);
        // The question is open without blocking the click that raised it, so the test can read it
        // and answer it.
        QVERIFY(sheet.deleteConfirmation());
        QCOMPARE(sheet.deleteConfirmation()->text(), QString("Delete “Sales onboarding” for everyone on the team?"));
        // Dismissed: nothing sent.
        sheet.deleteConfirmation()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.deleteConfirmation(), wait);
        QCOMPARE(rig.requestsTo("workspaces/" + rig.alpha + "/guides/g1/delete"), 0);

        rig.server.script("POST", "workspaces/" + rig.alpha + "/guides/g1/delete",
                          test::FakeAccountServer::refusal(403, "You can't delete this guide"));
        // Called directly, this skips the question and goes straight to the request.
        sheet.deleteGuide();
        QTRY_COMPARE_WITH_TIMEOUT(sheet.problem(), std::optional<QString>("You can't delete this guide"), wait);
        QVERIFY(sheet.isVisible());
        // A refusal must leave the list alone; the guide goes only once the server agrees.
        QCOMPARE(s.model->guides()->teamGuides().size(), size_t(2));

        QSignalSpy finished(&sheet, &QDialog::finished);
        sheet.deleteGuide();
        // wait() reports only a signal that arrives while it is waiting. The count covers a sheet
        // that had already finished before the wait began.
        QVERIFY(finished.wait(wait) || finished.size() == 1);
        QCOMPARE(s.model->guides()->teamGuides().size(), size_t(1));
        // The section on the page behind the sheet follows the model without being reloaded by the
        // test.
        QCOMPARE(s.section().rows()->rowCount(), 1);
    }

    void fetchFailuresAndNoTeam_data() {
        QTest::addColumn<bool>("team");
        QTest::addColumn<QString>("problem");
        QTest::newRow("refused fetch") << true << "Server on fire";
        QTest::newRow("no active team") << false << "Join a team first.";
    }
    void fetchFailuresAndNoTeam() {
        QFETCH(bool, team);
        QFETCH(QString, problem);
        GuidesRig rig(true, team);
        // Built by hand, so the sheet has a title and an author to show although the fetch fails
        // or there is no team to fetch from.
        TeamTools::Guide listed;
        listed.id = "g/1"; // an id with a slash stays one path segment
        listed.title = "Sales onboarding";
        listed.addedBy = {"ann@team.test", "Ann Lee"};
        // With deletion allowed, the hidden delete button checked below can only come from the
        // failed content, not from a missing permission.
        listed.canDelete = true;
        if (team)
            rig.server.script("GET", "workspaces/" + rig.alpha + "/guides/g/1",
                              test::FakeAccountServer::refusal(500, "Server on fire"));
        auto model = rig.build();
        // Without this wait the sheet could open before the team is known and fail with "Join a
        // team first." instead of the scripted refusal.
        if (team)
            QTRY_VERIFY_WITH_TIMEOUT(model->teams()->activeTeamID().has_value(), wait);
        GuideSheet sheet(*model, listed);
        sheet.show();
        QTRY_COMPARE_WITH_TIMEOUT(sheet.content(), GuideSheet::Content::Failed, wait);
        QCOMPARE(sheet.problem(), std::optional<QString>(problem));
        QCOMPARE(sheet.titleText(), QString("Sales onboarding"));
        QVERIFY(!sheet.copyButton()->isVisibleTo(&sheet));
        QVERIFY(!sheet.deleteButton()->isVisibleTo(&sheet));
        QVERIFY(!test::saveShot(&sheet, team ? "guide-sheet-failed" : "guide-sheet-no-team").isEmpty());
        if (team) {
            // The scripted path shows the id as "g/1". Only the raw path tells an escaped slash,
            // g%2F1, from two separate segments.
            QVERIFY(rig.lastTo("workspaces/" + rig.alpha + "/guides/g/1").rawPath.endsWith("/guides/g%2F1"));
            return;
        }
        // Deleting without a team says so too, and the sheet stays.
        sheet.deleteGuide();
        QTRY_COMPARE_WITH_TIMEOUT(sheet.problem(), std::optional<QString>("Join a team first."), wait);
        QVERIFY(sheet.isVisible());
    }

    void aMemberReadsOthersGuidesOnly() {
        GuidesRig rig;
        // Lowers the role of the team's first entry before the model is built, so the page loads
        // with a member's rights.
        rig.server.team(rig.alpha)->members[0].second = "member";
        rig.addGuide("g1", "Sales onboarding", "x", "ann@team.test");
        SheetScreen s(rig, 1);
        GuideSheet &sheet = s.open(0);
        QTRY_COMPARE_WITH_TIMEOUT(sheet.content(), GuideSheet::Content::Showing, wait);
        QVERIFY(sheet.copyButton()->isVisibleTo(&sheet));
        QVERIFY(sheet.editButton()->isVisibleTo(&sheet));
        // Reading, copying and editing stay open to a member for Ann's guide; managing its link
        // and deleting it do not.
        QVERIFY(!sheet.linkButton()->isVisibleTo(&sheet));
        QVERIFY(!sheet.deleteButton()->isVisibleTo(&sheet));
    }
};

} // namespace tst_guides_ui

using tst_guides_ui::TestGuidesUi;
// The test class has Q_OBJECT inside a .cpp file, so the generated .moc must be included after the
// class is complete.
DODUVADIV_TEST_MAIN(TestGuidesUi)
#include "tst_guides_ui.moc"
