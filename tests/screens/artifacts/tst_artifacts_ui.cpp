// The Artifacts section on a real app model: the list with search, arrow
// keys, focus requests and the row menu; the detail of each kind with its
// meta row and actions (copy, rename, delete, export, browser copy, source
// meeting); the new document sheet against a loopback model. Pictures go to
// ui-shots/.
#include "support/TestMain.h"
#include "ArtifactsRig.h"

#include "canvas/CanvasView.h"
#include "model/workspace/ArchiveListModel.h"
#include "richtext/MarkdownView.h"
#include "screens/artifacts/ArchiveDetail.h"
#include "screens/artifacts/ArchiveExport.h"
#include "screens/artifacts/ArchiveView.h"
#include "screens/artifacts/ArtifactRow.h"
#include "screens/artifacts/NewDocumentSheet.h"
#include "widgets/LazyRows.h"
#include "widgets/LinkOpener.h"

#include "base/AppPaths.h"
#include "widgets/ScreenTable.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_artifacts {

using test::ArtifactsRig;

// Needs a rig whose model is already built. Callers declare the rig before the view, so the view
// is destroyed first, while the model and navigation still exist.
std::unique_ptr<ArchiveView> shown(ArtifactsRig &rig, QSize size = {1100, 720}) {
    auto view = std::make_unique<ArchiveView>(*rig.model, rig.nav, ScreenTable::desktop());
    view->resize(size);
    view->show();
    ArtifactsRig::settle(*view);
    return view;
}

// Loads from the archive store instead of asking the model's list, so a change that was never
// saved does not pass. The "(gone)" marker keeps a missing artifact apart from one stored with an
// empty title, which copyRenameAndDelete checks for.
QString stored(ArtifactsRig &rig, const QString &id) {
    for (const ArchiveItem &a : rig.model->data()->archiveStore().load())
        if (a.id == id)
            return a.title;
    return QStringLiteral("(gone)");
}

// Matches the whole label exactly, ellipsis and file suffix included. Returns null when no entry
// has that text.
QAction *entry(QMenu *menu, const QString &text) {
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Reads the store like stored(), but for the page: an artifact without one gives an empty string,
// a missing artifact "(gone)".
QString storedPage(ArtifactsRig &rig, const QString &id) {
    for (const ArchiveItem &a : rig.model->data()->archiveStore().load())
        if (a.id == id)
            return a.html.value_or(QString());
    return QStringLiteral("(gone)");
}

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty file.
QString read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(unreadable)");
}

} // namespace tst_artifacts

using namespace tst_artifacts;

// Each test makes its own rig and view, so none relies on what another left in an archive. What
// they do share is process-wide: the time zone and locale set once at the start, and the hooks for
// choosing and opening files.
class TestArtifactsUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected texts, such as "Dec 13, 2026, 12:00 PM", hold only in UTC with US English
    // formats. tzset() makes the C library take up the changed TZ, and this has to happen before a
    // date is formatted.
    void initTestCase() {
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Runs after each test, also when a failed check returns early. The hooks capture locals of
    // the test by reference, so one left installed would point at variables that no longer exist.
    void cleanup() {
        ArchiveExport::setChooser({});
        ArchiveExport::setFileOpener({});
    }

    // Uses build() alone, so there is no space, meeting or artifact. step() reports false when
    // there is no row to move to.
    void anEmptyArchiveShowsBothPlaceholders() {
        ArtifactsRig rig;
        rig.build();
        auto view = shown(rig);
        QCOMPARE(view->titleText(), "Artifacts");
        QVERIFY(view->showsEmptyList());
        QCOMPARE(view->face(), ArchiveView::Face::Placeholder);
        QVERIFY(!view->step(1));
        QVERIFY(!view->selection());
        test::saveShot(view.get(), "artifacts-empty");
    }

    void theListSearchesStepsAndFollowsFocus() {
        ArtifactsRig rig;
        rig.seeded();
        auto view = shown(rig);
        // The newest is selected at once.
        QCOMPARE(view->rows()->ids(), (QStringList{ArtifactsRig::doc, ArtifactsRig::deck, ArtifactsRig::board}));
        QCOMPARE(view->selection(), ArtifactsRig::doc);
        QCOMPARE(view->face(), ArchiveView::Face::Detail);
        ArtifactRow *row = view->row(ArtifactsRig::doc);
        QVERIFY(row && row->selected());
        QCOMPARE(row->titleText(), "Status report");
        QCOMPARE(row->dateText(), "Dec 13, 2026, 12:00 PM");
        QCOMPARE(view->row(ArtifactsRig::deck)->symbol(), "rectangle.on.rectangle");
        QCOMPARE(view->row(ArtifactsRig::board)->symbol(), "square.grid.2x2");
        test::saveShot(view.get(), "artifacts-document");
        // The dark palette is for this one picture. Setting a default QPalette afterwards drops
        // the override, so the rest of the test runs in the normal colours.
        view->setPalette(test::darkPalette());
        ArtifactsRig::settle(*view);
        test::saveShot(view.get(), "artifacts-document-dark");
        view->setPalette(QPalette());

        // Arrow keys in the list: down twice stops at the last row, up moves back.
        view->list()->setFocus();
        QTest::keyClick(view->list(), Qt::Key_Down);
        QCOMPARE(view->selection(), ArtifactsRig::deck);
        QTest::keyClick(view->list(), Qt::Key_Down);
        QTest::keyClick(view->list(), Qt::Key_Down);
        QCOMPARE(view->selection(), ArtifactsRig::board);
        QTest::keyClick(view->list(), Qt::Key_Up);
        QCOMPARE(view->selection(), ArtifactsRig::deck);
        // A click selects; clicking the selected row keeps it.
        ArtifactRow *first = view->row(ArtifactsRig::doc);
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 10));
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(view->selection(), ArtifactsRig::doc);

        // A body-only match is listed; the hidden selection keeps its detail.
        view->searchField()->setText("ledger");
        QCOMPARE(view->rows()->ids(), QStringList{ArtifactsRig::deck});
        QCOMPARE(view->face(), ArchiveView::Face::Detail);
        // The detail follows the selection and not the visible rows, so the document stays
        // although "ledger" is found only in the deck.
        QCOMPARE(view->detail()->item().id, ArtifactsRig::doc);
        view->searchField()->setText("nothing like it");
        QVERIFY(view->showsEmptyList());

        // The space filter: the title names the space, unfiled artifacts go.
        view->searchField()->clear();
        rig.nav.setSpace(ArtifactsRig::acme);
        QCOMPARE(view->titleText(), QString::fromUtf8("Artifacts · Acme"));
        // The document is missing too: it comes from an Acme meeting but has no space of its own,
        // and the filter goes by the artifact's own space.
        QCOMPARE(view->rows()->ids(), QStringList{ArtifactsRig::deck});
        // Focus from elsewhere on an artifact of no space: search cleared, filter off, shown.
        view->searchField()->setText("deck");
        rig.model->workspaceItems()->setArchiveFocus(ArtifactsRig::board);
        // A focus request is used up once handled, so it cannot pull the selection back later.
        QVERIFY(!rig.model->workspaceItems()->archiveFocus());
        QCOMPARE(view->searchField()->text(), "");
        QVERIFY(!rig.nav.space());
        QCOMPARE(view->selection(), ArtifactsRig::board);
        // A gone id: selected, nothing to show.
        rig.nav.setSpace(ArtifactsRig::acme);
        rig.model->workspaceItems()->setArchiveFocus(QStringLiteral("99999999-0000-4000-8000-000000000009"));
        // The filter was lifted for the board because the board lies outside Acme. With an unknown
        // id there is no artifact to make visible, so the filter stays.
        QCOMPARE(rig.nav.space(), ArtifactsRig::acme);
        QCOMPARE(view->face(), ArchiveView::Face::Placeholder);
        // A space that no longer exists: plain title, its artifacts only.
        rig.nav.setSpace(QStringLiteral("EEEEEEEE-0000-4000-8000-00000000000E"));
        QCOMPARE(view->titleText(), "Artifacts");
        QVERIFY(view->showsEmptyList());
    }

    // Triggering the entry deletes without a question, both in the store and in the list. The
    // selection is not moved to a neighbour, so step(1) finds no current row and takes the first
    // one left, the deck.
    void theRowMenuDeletesAtOnce() {
        ArtifactsRig rig;
        rig.seeded();
        auto view = shown(rig);
        QMenu *menu = view->menuFor(ArtifactsRig::doc);
        QCOMPARE(menu->actions().size(), 1);
        entry(menu, "Delete")->trigger();
        QCOMPARE(stored(rig, ArtifactsRig::doc), "(gone)");
        QCOMPARE(view->rows()->ids(), (QStringList{ArtifactsRig::deck, ArtifactsRig::board}));
        // The selection still names it: the region falls back; Down starts at the top.
        QCOMPARE(view->selection(), ArtifactsRig::doc);
        QCOMPARE(view->face(), ArchiveView::Face::Placeholder);
        QVERIFY(view->step(1));
        QCOMPARE(view->selection(), ArtifactsRig::deck);
    }

    void theDetailShowsEachKind() {
        ArtifactsRig rig;
        rig.seeded();
        auto view = shown(rig);
        ArchiveDetail *detail = view->detail();
        // A document: its heading only in the title row; source and its space in the meta row.
        QCOMPARE(detail->titleText(), "Status report");
        // The separators are entries of their own, which puts the source at index 2. "Acme" comes
        // from the source meeting here, since the document itself has no space.
        QCOMPARE(detail->metaTexts(), (QStringList{"Created Dec 13, 2026", QString::fromUtf8("·"),
                                                   QString::fromUtf8("Source: Acme billing sync ↗"),
                                                   QString::fromUtf8("·"), "Acme"}));
        QVERIFY(!detail->body()->markdown().contains("# Status report"));
        QVERIFY(detail->body()->markdown().contains("Invoices go out"));

        // A presentation: one card per non-blank slide.
        view->setSelection(ArtifactsRig::deck);
        QCOMPARE(detail->titleText(), "Board deck");
        // Split at the --- lines, the text gives "# Q4\nWhere we are", a blank part and "##
        // Next\n- Ship the ledger"; the blank one gets no card.
        QCOMPARE(detail->slideTexts(), (QStringList{"# Q4\nWhere we are", "## Next\n- Ship the ledger"}));
        // No source entry: the deck has no meeting id and its text names no meeting. The space is
        // the deck's own.
        QCOMPARE(detail->metaTexts(), (QStringList{"Created Dec 12, 2026", QString::fromUtf8("·"), "Acme"}));
        ArtifactsRig::settle(*view);
        test::saveShot(view.get(), "artifacts-presentation");

        // A canvas without a page reads as a document; its source is found by title.
        view->setSelection(ArtifactsRig::board);
        QVERIFY(!detail->showsCanvas());
        QCOMPARE(detail->metaTexts(), (QStringList{"Created Dec 11, 2026", QString::fromUtf8("·"),
                                                   QString::fromUtf8("Source: Platform standup ↗")}));
        QCOMPARE(detail->body()->markdown(), "## Launch\nPlanned in the Platform standup.");
        ArtifactsRig::settle(*view);
        test::saveShot(view.get(), "artifacts-canvas-as-document");

        // The source button opens the meeting through the navigation, later.
        detail->sourceButton()->click();
        // Waits because the click only queues the navigation; the path need not have changed when
        // click() returns.
        QTRY_COMPARE(rig.nav.path(), QStringList{ArtifactsRig::standup});
        QCOMPARE(rig.nav.section(), MainNavigation::Section::Meetings);
    }

    // The detail keeps its text views from one selection to the next: each
    // shows only what the item now selected holds.
    void keptViewsShowOnlyTheSelectedItem() {
        ArtifactsRig rig;
        AppModel &model = rig.seeded();
        auto view = shown(rig);
        ArchiveDetail *detail = view->detail();
        view->setSelection(ArtifactsRig::deck);
        QCOMPARE(detail->slideTexts().size(), 2);
        // body() is null while slides are shown, so a kept document view is not reported as the
        // current one.
        QVERIFY(!detail->body());
        view->setSelection(ArtifactsRig::doc);
        QVERIFY(detail->slideTexts().isEmpty());
        QVERIFY(detail->body() && detail->body()->markdown().contains("Invoices go out"));

        // The deck loses a slide and gains another text while shown.
        view->setSelection(ArtifactsRig::deck);
        // Edits a copy and saves it as a whole, the way a change from elsewhere would reach the
        // open detail. Two slides become one, which leaves a card over.
        std::vector<ArchiveItem> archive = model.data()->archive();
        for (ArchiveItem &item : archive)
            if (item.id == ArtifactsRig::deck)
                item.markdown = QStringLiteral("# Q1\nA new year");
        model.workspaceItems()->saveArchive(archive);
        QTRY_COMPARE(detail->slideTexts(), QStringList{"# Q1\nA new year"});
        QVERIFY(!detail->body());
        ArtifactsRig::settle(*view);
        // slideTexts() alone would not reveal a leftover card still on screen. findChildren() also
        // returns kept views that are hidden, so only those visible within the detail are counted;
        // one slide must mean one view.
        const QList<QWidget *> shownSlides = [&] {
            QList<QWidget *> out;
            for (MarkdownView *v : detail->findChildren<MarkdownView *>())
                if (v->isVisibleTo(detail))
                    out << v;
            return out;
        }();
        QCOMPARE(shownSlides.size(), 1);
    }

    void aLongTextFindsItsSourceOnThePool() {
        ArtifactsRig rig;
        rig.seeded();
        // The meeting's name starts after 100,000 letters and a space, and in another case than
        // the stored title. Finding it takes a search to the very end that ignores case. With 0
        // days this is the newest item, so the view selects it at once.
        ArchiveItem big = ArtifactsRig::artifact(QStringLiteral("B1G00000-0000-4000-8000-000000000004"), "Big",
                                                 ArchiveItem::Kind::Document,
                                                 QString(100'000, 'x') + " acme BILLING sync", 0);
        const ArchiveItem small = ArtifactsRig::artifact(QStringLiteral("5A110000-0000-4000-8000-000000000005"),
                                                         "Small", ArchiveItem::Kind::Document, "Notes", 1);
        rig.model->workspaceItems()->saveArchive({big, small});
        auto view = shown(rig);
        // The result arrives later through the event loop, so sourceID() is read only once nothing
        // is pending.
        QTRY_VERIFY(!view->detail()->sourcePending());
        QCOMPARE(view->detail()->sourceID(), ArtifactsRig::acmeMeeting);
        QCOMPARE(view->detail()->metaTexts().value(2), QString::fromUtf8("Source: Acme billing sync ↗"));
        // Back to it after another one: found already, no second search.
        view->setSelection(small.id);
        view->setSelection(big.id);
        // Checked without waiting, straight after the selection: a second search would still be
        // pending here.
        QVERIFY(!view->detail()->sourcePending());
        QCOMPARE(view->detail()->sourceID(), ArtifactsRig::acmeMeeting);
    }

    // The canvas's hand-offs, without a web engine: what the page would post
    // and the links it would follow.
    void aPostIsStoredForThePageThatSentIt() {
        ArtifactsRig rig;
        rig.seeded();
        const QString a = QStringLiteral("CA5A0000-0000-4000-8000-00000000000A");
        const QString b = QStringLiteral("CA5B0000-0000-4000-8000-00000000000B");
        ArchiveItem first = ArtifactsRig::artifact(a, "A", ArchiveItem::Kind::Canvas, "A", 0);
        first.html = QStringLiteral("<!doctype html>\n<p>a</p>");
        ArchiveItem second = ArtifactsRig::artifact(b, "B", ArchiveItem::Kind::Canvas, "B", 1);
        second.html = QStringLiteral("<!doctype html>\n<p>b</p>");
        rig.model->workspaceItems()->saveArchive({first, second});
        auto view = shown(rig);
        auto *canvas = static_cast<CanvasView *>(view->detail()->canvas());
        QVERIFY(view->detail()->showsCanvas());
        // loaded() gives the id of the artifact whose page is in the canvas, which is how the test
        // tells A's page from B's.
        QCOMPARE(canvas->loaded(), a);
        // Posted by A's page; B is shown before the save runs.
        canvas->receive(QStringLiteral("<!doctype html>\n<p>a ticked</p>"));
        view->setSelection(b);
        QCOMPARE(canvas->loaded(), b);
        QTRY_VERIFY(storedPage(rig, a).contains("a ticked"));
        QCOMPARE(storedPage(rig, b), *second.html);
        // The same artifact again does not load again; another one does.
        const int loads = canvas->loads();
        // Index 1 is B, the item already shown. Loading it again would throw away whatever state
        // its page holds.
        view->detail()->setItem(rig.model->data()->archive()[1]);
        QCOMPARE(canvas->loads(), loads);

        // Too long: dropped; the next small one arrives after it.
        canvas->receive(QStringLiteral("<!doctype html>") + QString(2'000'000 - 15, 'x'));
        canvas->receive(QStringLiteral("<!doctype html>\n<p>b small</p>"));
        // Waiting for the small post first gives the long one its chance to be stored; only then
        // does the missing filler text prove that it was dropped.
        QTRY_VERIFY(storedPage(rig, b).contains("b small"));
        QVERIFY(!storedPage(rig, b).contains("xxxx"));

        // Links: a meeting opens later, never inside the page's call; web links go out; mail does not.
        QList<QUrl> opened;
        // Records the links instead of starting a browser. Returning true reports them as opened.
        LinkOpener::setOpener([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        canvas->followLink(QUrl("mailto:ada@example.test"));
        canvas->followLink(QUrl("doduvadiv://meetings/" + ArtifactsRig::standup));
        canvas->followLink(QUrl("https://example.test/a"));
        canvas->followLink(QUrl("doduvadiv://meeting/" + ArtifactsRig::standup.toLower()));
        QVERIFY(rig.nav.path().isEmpty());
        QTRY_COMPARE(rig.nav.path(), QStringList{ArtifactsRig::standup});
        // The opener saw the https link alone: neither the mail link nor the program's own links
        // were passed on to it.
        QCOMPARE(opened, QList<QUrl>{QUrl("https://example.test/a")});
        // cleanup() resets only the export hooks, so the opener, which refers to the local list,
        // is removed here.
        LinkOpener::setOpener({});
    }

    void copyRenameAndDelete() {
        ArtifactsRig rig;
        rig.seeded();
        auto view = shown(rig);
        ArchiveDetail *detail = view->detail();
        detail->copyButton()->click();
        // The document is the newest and so the front of the archive. The copy is its full
        // Markdown, including the heading that the detail leaves out of the body.
        QCOMPARE(QGuiApplication::clipboard()->text(), rig.model->data()->archive().front().markdown);

        // Cancel changes nothing; Save stores exactly what was typed, even nothing.
        detail->renameButton()->click();
        QVERIFY(detail->renamePrompt() && detail->renamePrompt()->isVisible());
        QCOMPARE(detail->renameField()->text(), "Status report");
        QCOMPARE(detail->renameField()->placeholderText(), "Title");
        detail->renameField()->setText("Other");
        detail->renamePrompt()->reject();
        QCOMPARE(stored(rig, ArtifactsRig::doc), "Status report");
        detail->renameButton()->click();
        QCOMPARE(detail->renameField()->text(), "Status report"); // refilled from the artifact
        detail->renameField()->clear();
        test::saveShot(detail->renamePrompt(), "artifacts-rename");
        detail->renamePrompt()->accept();
        // An empty title is a valid result and differs from "(gone)", so this shows the artifact
        // is still there.
        QCOMPARE(stored(rig, ArtifactsRig::doc), "");
        QCOMPARE(detail->titleText(), "");

        // There is no confirmation step: the store is checked straight after the click.
        detail->deleteButton()->click();
        QCOMPARE(stored(rig, ArtifactsRig::doc), "(gone)");
        QCOMPARE(view->face(), ArchiveView::Face::Placeholder);
    }

    void exportWritesWhereChosenAndReportsFailures() {
        ArtifactsRig rig;
        rig.seeded();
        auto view = shown(rig);
        ArchiveDetail *detail = view->detail();
        QTemporaryDir out;
        QStringList suggested;
        QString target;
        // Stands in for the file dialog. It reads target when called, so setting target before a
        // trigger decides where that export goes, and an empty path counts as cancelled.
        ArchiveExport::setChooser([&](QWidget *, const QString &name, const QString &) {
            suggested << name;
            return target;
        });
        QCOMPARE(detail->exportMenu()->actions().size(), 3);
        target = out.filePath("report.md");
        entry(detail->exportMenu(), "Markdown (.md)")->trigger();
        QCOMPARE(read(target), rig.model->data()->archive().front().markdown);
        target = out.filePath("report.html");
        entry(detail->exportMenu(), "Web page (.html)")->trigger();
        QVERIFY(read(target).contains("Invoices go out"));
        // The suggested names come from the artifact's title plus the suffix of the format, not
        // from the path chosen in the end.
        QCOMPARE(suggested, (QStringList{"Status report.md", "Status report.html"}));
        QVERIFY(detail->problemText().isEmpty());

        // Cancelled: nothing written, nothing said.
        target.clear();
        entry(detail->exportMenu(), "Markdown (.md)")->trigger();
        QVERIFY(detail->problemText().isEmpty());

        // A folder that is not there: logged and shown.
        target = out.filePath("missing/report.md");
        entry(detail->exportMenu(), "Markdown (.md)")->trigger();
        // The message names the file that was chosen, report.md, and not the suggested "Status
        // report.md".
        QVERIFY(detail->problemText().startsWith("Couldn't save report.md: "));
        QVERIFY(rig.model->log().path().size() > 0);
        // Flushed before reading, so that a log line still waiting to be written is not missed.
        rig.model->log().flush();
        QVERIFY(read(rig.env.path("events.log")).contains("error: couldn't save report.md: "));
        ArtifactsRig::settle(*view);
        test::saveShot(view.get(), "artifacts-export-failed");
    }

    void theBrowserCopyIsPrivateAndOpensOnlyWhenWritten() {
        ArtifactsRig rig;
        rig.seeded();
        auto view = shown(rig);
        ArchiveDetail *detail = view->detail();
        QStringList opened;
        ArchiveExport::setFileOpener([&](const QString &path) {
            opened << path;
            return true;
        });
        const QString path = ArchiveExport::browserCopyPath(ArtifactsRig::doc);
        // The name is the first eight characters of the artifact's id, so it does not depend on
        // the title.
        QCOMPARE(QFileInfo(path).fileName(), "D0C00000.html");
        QCOMPARE(QFileInfo(path).absolutePath(), AppPaths::privateTempDirectory());
        // The folder must not be readable by group or others, since the copy holds the artifact's
        // text.
        QVERIFY(!(QFileInfo(QFileInfo(path).absolutePath()).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
        // Clears a copy left by an earlier run; otherwise reading the file later would not prove
        // that this export wrote it.
        QFile::remove(path);
        entry(detail->exportMenu(), "Open in browser to print or present")->trigger();
        QCOMPARE(opened, QStringList{path});
        QVERIFY(read(path).contains("Invoices go out"));
        QVERIFY(QFile::remove(path));

        // A write that fails opens nothing and says so.
        QVERIFY(QDir().mkpath(path));
        entry(detail->exportMenu(), "Open in browser to print or present")->trigger();
        // Still the one path from the successful export, so the failed one never reached the
        // opener.
        QCOMPARE(opened.size(), 1);
        QVERIFY(detail->problemText().startsWith("Couldn't save D0C00000.html: "));
        QVERIFY(QDir(path).removeRecursively());
    }

    void theSheetWritesADocument() {
        ArtifactsRig rig;
        rig.seeded();
        // Answers each request to the loopback model with this text. Its heading becomes the new
        // artifact's title.
        rig.llm.setHandler([](const test::ReceivedRequest &) {
            return test::chatCompletionsReply(QStringLiteral("# Acme status\n\nAll invoices sent."));
        });
        // Chosen before the sheet opens: it decides the "in this space" wording and the space the
        // new document is filed under.
        rig.nav.setSpace(ArtifactsRig::acme);
        auto view = shown(rig);
        entry(view->newMenu(), QString::fromUtf8("Document…"))->trigger();
        NewDocumentSheet *sheet = view->sheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->heading(), "New document");
        QCOMPARE(sheet->explanation(), "Written from your meetings in this space and connected sources. Missing facts "
                                       "are marked [TBD], never invented.");
        QVERIFY(!sheet->createButton()->isEnabled());
        // Blanks alone do not count as a request, so the button stays off.
        sheet->requestField()->setPlainText("   ");
        QVERIFY(!sheet->createButton()->isEnabled());
        sheet->requestField()->setPlainText("typed first");
        sheet->exampleButtons().first()->click();
        // An example replaces what was typed instead of being added to it.
        QCOMPARE(sheet->requestField()->toPlainText(), "Status report on everything discussed this week");
        QVERIFY(sheet->createButton()->isEnabled());
        test::saveShot(sheet, "artifacts-sheet");

        sheet->createButton()->click();
        // Read before the event loop runs again, so the reply cannot have arrived. The button for
        // new artifacts is off meanwhile, which keeps a second sheet from being started.
        QVERIFY(sheet->busy());
        QVERIFY(!view->newButton()->isEnabled());
        // The sheet closes by itself on success, so the sheet pointer must not be used from here
        // on.
        QTRY_VERIFY(!view->sheet());
        const ArchiveItem &made = rig.model->data()->archive().front();
        QCOMPARE(made.title, "Acme status");
        QCOMPARE(made.spaceID, ArtifactsRig::acme);
        // The new document goes to the front and is selected, so the detail shows it without a
        // further step.
        QCOMPARE(view->selection(), made.id);
        QCOMPARE(view->detail()->titleText(), "Acme status");
        QVERIFY(view->newButton()->isEnabled());
    }

    void theSheetShowsAFailureAndStaysOpen() {
        ArtifactsRig rig;
        rig.seeded();
        // A reply of nothing but white space counts as a failure, not as an empty presentation.
        rig.llm.setHandler([](const test::ReceivedRequest &) { return test::chatCompletionsReply(QStringLiteral("  \n")); });
        auto view = shown(rig);
        view->openSheet(ArchiveItem::Kind::Presentation);
        NewDocumentSheet *sheet = view->sheet();
        QCOMPARE(sheet->heading(), "New presentation");
        // No space is chosen in this test, so the text leaves out "in this space".
        QCOMPARE(sheet->explanation(), "Written from your meetings and connected sources. Missing facts are marked "
                                       "[TBD], never invented.");
        sheet->requestField()->setPlainText("Onboarding");
        sheet->createButton()->click();
        QTRY_VERIFY(sheet->failed());
        QVERIFY(sheet->isVisible());
        // The request survives the failure and the button comes back on, so the user can try again
        // without retyping.
        QCOMPARE(sheet->requestField()->toPlainText(), "Onboarding");
        QTRY_VERIFY(sheet->createButton()->isEnabled());
        ArtifactsRig::settle(*sheet);
        test::saveShot(sheet, "artifacts-sheet-failed");
        // Cancel closes it; the archive is as it was.
        sheet->cancelButton()->click();
        QTRY_VERIFY(!view->sheet());
        // The three seeded artifacts and no more: the failed attempt left no entry behind.
        QCOMPARE(rig.model->data()->archive().size(), size_t(3));
    }
};

DODUVADIV_TEST_MAIN(TestArtifactsUi)
#include "tst_artifacts_ui.moc"
