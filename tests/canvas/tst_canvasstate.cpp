// A real canvas page on a private display feeding the app model's canvas
// store: a ticked box is written to "archive.json" once, and a page posted
// again unchanged writes nothing.
#include "support/TestMain.h"
#include "support/AppModelRig.h"
#include "CanvasTestMain.h"

#include "base/JSON.h"
#include "canvas/CanvasPage.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using doduvadiv::app::CanvasPage;

namespace canvasstate {

constexpr int waitMs = test::canvasWaitMs;

QString checklist() {
    // Neither box starts with a checked attribute, so the text `id="b" checked` can appear in the
    // stored page only after a tick has been written into the markup.
    return QStringLiteral("<!doctype html>\n<html><head><title>Launch</title></head><body><h1>Launch</h1>"
                          "<label><input type=\"checkbox\" id=\"a\"> Book room</label>"
                          "<label><input type=\"checkbox\" id=\"b\"> Send invite</label></body></html>");
}

} // namespace canvasstate

class TestCanvasState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tickedBoxIsStoredOnce() {
        test::AppModelRig rig;
        auto model = rig.build();
        WorkspaceItems &items = *model->workspaceItems();
        ArchiveItem canvas;
        canvas.id = JSON::newUUID();
        canvas.title = QStringLiteral("Launch");
        canvas.kind = ArchiveItem::Kind::Canvas;
        canvas.createdAt = rig.clock->now();
        canvas.html = canvasstate::checklist();
        items.saveArchive({canvas});

        CanvasPage page;
        QObject::connect(&page, &CanvasPage::saved, &items,
                         [&items, id = canvas.id](const QString &html) { items.saveCanvasState(id, html); });
        // The spies are set up before the page is shown, because a QSignalSpy records only what is
        // emitted after its construction.
        QSignalSpy loaded(&page, &CanvasPage::loadFinished);
        QSignalSpy posted(&page, &CanvasPage::saved);
        QSignalSpy written(model->data(), &WorkspaceData::artifactChanged);
        page.showCanvas(*canvas.html);
        QVERIFY(loaded.wait(canvasstate::waitMs));
        QVERIFY(loaded.first().first().toBool());

        // click() flips the box and fires its change event. The comma expression then makes
        // 'ticked' the script's value, which shows that the script ran to its end.
        QCOMPARE(test::evaluate(page, "document.getElementById('b').click(), 'ticked'"), QStringLiteral("ticked"));
        QTRY_VERIFY_WITH_TIMEOUT(!written.isEmpty(), canvasstate::waitMs);
        // Loaded back through the archive store, so the checks see what was stored and not the
        // string the page posted.
        const QString stored = *model->data()->archiveStore().load().front().html;
        QVERIFY(stored.contains("id=\"b\" checked"));
        QVERIFY(!stored.contains(Canvas::saveScriptOpening()));
        QCOMPARE(written.size(), 1);

        // The same page posted again: nothing is written.
        QVERIFY(QFile::remove(rig.env.path("archive.json")));
        // The click has already posted at least once, so the wait below needs this count to
        // recognise a further post.
        const qsizetype before = posted.size();
        // A change event without a click leaves box b ticked, so the page posts the state it
        // already has. With bubbles set, listeners further up the document hear it too.
        QCOMPARE(test::evaluate(
                     page, "document.getElementById('b').dispatchEvent(new Event('change', {bubbles: true})), 'sent'"),
                 QStringLiteral("sent"));
        // The wait gives the next two checks their meaning: before the second post has arrived
        // they would pass whatever the store does with it.
        QTRY_VERIFY_WITH_TIMEOUT(posted.size() > before, canvasstate::waitMs);
        QCOMPARE(written.size(), 1);
        // The file was removed above, so even a rewrite with the same content would show here as a
        // file that exists again.
        QVERIFY(!QFile::exists(rig.env.path("archive.json")));
    }
};

int runCanvasstate(int argc, char **argv) { return doduvadiv::test::runWithCanvas<TestCanvasState>(argc, argv); }

DODUVADIV_TEST_FUNCTION(runCanvasstate)

#include "tst_canvasstate.moc"
