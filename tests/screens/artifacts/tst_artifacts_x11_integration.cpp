// Canvas artifacts in real Qt WebEngine (loaded as the program loads it, from
// the canvas module) on a private display with a window manager, driven by
// real pointer clicks: the other canvas's page loads ahead while the screen
// shows and is then shown without loading again, filling the pane; a tick is
// stored for the canvas that was ticked, across a switch; a meeting link opens the meeting; a clicked web link
// reaches the opener while a scripted one and a mailto link do not; a post of
// 2,000,000 characters is dropped.
#include "support/TestMain.h"
#include "ArtifactsRig.h"

#include "canvas/CanvasModule.h"
#include "canvas/CanvasView.h"
#include "screens/artifacts/ArchiveDetail.h"
#include "screens/artifacts/ArchiveView.h"
#include "support/DesktopTestMain.h"
#include "widgets/LinkOpener.h"
#include "widgets/ScreenTable.h"

#include <QApplication>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_artifacts_x11 {

constexpr int waitMs = 120'000;
test::XvfbDisplay *g_display = nullptr;

const QString canvasA = QStringLiteral("CA5A0000-0000-4000-8000-00000000000A");
const QString canvasB = QStringLiteral("CA5B0000-0000-4000-8000-00000000000B");

// Fixed, large targets, so a click lands whatever the page's theme does to the flow.
QString target(const QString &tag, const QString &id, int top, const QString &extra) {
    return QStringLiteral("<%1 id=\"%2\" %4 style=\"position:fixed;left:10px;top:%3px;width:300px;height:60px;"
                          "display:block;z-index:9\">%2</%1>")
        .arg(tag, id)
        .arg(top)
        .arg(extra);
}

// A checklist with a tick button and three links; once loaded it posts
// itself (marked ready) and then tries to leave by script.
QString pageA(const QString &meetingLink) {
    return QStringLiteral("<!doctype html>\n<html><head><title>Board A</title></head><body><h1>Board A</h1>"
                          "<label><input type=\"checkbox\" id=\"b\"> Send invite</label>") +
           target("button", "tick", 10, {}) + target("a", "web", 90, "href=\"https://example.test/clicked\"") +
           target("a", "mail", 170, "href=\"mailto:ada@example.test\"") +
           target("a", "meet", 250, "href=\"" + meetingLink + "\"") +
           QStringLiteral(
               "<script>document.getElementById('tick').addEventListener('click', function () {"
               " var b = document.getElementById('b'); if (!b.checked) { b.checked = true;"
               " b.dispatchEvent(new Event('change', {bubbles: true})); } });"
               "window.addEventListener('load', function () { document.body.setAttribute('data-ready', '1');"
               " window.webkit.messageHandlers.canvas.postMessage('<!doctype html>\\n' + document.documentElement.outerHTML);"
               " setTimeout(function () { location.href = 'https://example.test/scripted'; }, 10); });"
               "</script></body></html>");
}

// Posts 2,000,000 characters, then a small page.
QString pageB() {
    return QStringLiteral(
        "<!doctype html>\n<html><head><title>Board B</title></head><body><h1>Board B</h1><script>"
        "window.addEventListener('load', function () { var h = window.webkit.messageHandlers.canvas;"
        " h.postMessage('<!doctype html>' + 'x'.repeat(2000000 - 15));"
        " h.postMessage('<!doctype html>\\n<p>small</p>'); });</script></body></html>");
}

ArchiveItem canvas(const QString &id, const QString &title, const QString &html) {
    ArchiveItem a = test::ArtifactsRig::artifact(id, title, ArchiveItem::Kind::Canvas, title, 0);
    a.html = html;
    return a;
}

QString storedPage(test::ArtifactsRig &rig, const QString &id) {
    for (const ArchiveItem &a : rig.model->data()->archiveStore().load())
        if (a.id == id)
            return a.html.value_or(QString());
    return {};
}

// A real click at a point of the canvas's web view.
void clickAt(CanvasView *canvas, QPoint at) {
    test::clickAt(canvas->surface(), at);
}

class TestArtifactsX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!g_display || g_display->display().isEmpty())
            QSKIP("no X display");
    }

    void canvasesSaveOpenAndStayShut() {
        test::ArtifactsRig rig;
        rig.seeded();
        QList<QUrl> opened;
        LinkOpener::setOpener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        rig.model->workspaceItems()->saveArchive(
            {canvas(canvasA, "Board A", pageA("doduvadiv://meeting/" + test::ArtifactsRig::standup.toLower())),
             canvas(canvasB, "Board B", pageB())});
        ArchiveView view(*rig.model, rig.nav, ScreenTable::desktop());
        view.resize(1200, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, waitMs));
        ArchiveDetail *detail = view.detail();
        auto *canvas = static_cast<CanvasView *>(detail->canvas());
        QCOMPARE(view.selection(), canvasA);
        QVERIFY(detail->showsCanvas());
        QVERIFY2(canvas->surface(), qPrintable(canvas->problem()));
        QTRY_VERIFY_WITH_TIMEOUT(storedPage(rig, canvasA).contains("data-ready=\"1\""), waitMs);
        QCOMPARE(canvas->loads(), 1);
        // B loads ahead, out of sight; what its page posts is stored for B all the same.
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->preparing() && !detail->preparingCanvases(), waitMs);
        QCOMPARE(canvas->loadsAhead(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(storedPage(rig, canvasB).contains("<p>small</p>"), waitMs);
        QVERIFY(!storedPage(rig, canvasA).contains("Board B"));

        // Ticked by a click: stored for A; the stored copy coming back does not reload.
        QTRY_VERIFY_WITH_TIMEOUT((clickAt(canvas, {60, 40}), storedPage(rig, canvasA).contains("id=\"b\" checked")),
                                 waitMs);
        QCOMPARE(canvas->loads(), 1);
        test::saveShot(&view, "artifacts-x11-canvas");

        // A clicked web link goes out; the script's move and the mailto link do not.
        QTRY_VERIFY_WITH_TIMEOUT((clickAt(canvas, {60, 120}), !opened.isEmpty()), waitMs);
        clickAt(canvas, {60, 200});
        const qsizetype before = opened.size();
        QTRY_VERIFY_WITH_TIMEOUT((clickAt(canvas, {60, 120}), opened.size() > before), waitMs);
        for (const QUrl &url : opened)
            QCOMPARE(url, QUrl("https://example.test/clicked"));
        QVERIFY(!rig.nav.section() || rig.nav.section() != MainNavigation::Section::Meetings);

        // B, loaded ahead, shows at once over the whole pane, without loading
        // again; it dropped its oversized post and kept the small one; A is untouched.
        const QString ticked = storedPage(rig, canvasA);
        view.setSelection(canvasB);
        QCOMPARE(canvas->surface()->geometry(), canvas->rect());
        QVERIFY(canvas->surface()->isVisible() && canvas->surface()->window() == view.window());
        QVERIFY(!storedPage(rig, canvasB).contains("xxxxxxxx"));
        QCOMPARE(storedPage(rig, canvasA), ticked);
        QCOMPARE(canvas->loads(), 1);
        QTest::qWait(500);
        test::saveShot(&view, "artifacts-x11-canvas-ahead");

        // Back to A: its page was kept, ticked box included, and is not loaded again.
        view.setSelection(canvasA);
        QCOMPARE(canvas->loads(), 1);
        QVERIFY(storedPage(rig, canvasA).contains("id=\"b\" checked"));

        // The meeting link, in lower case, opens the meeting.
        QTRY_VERIFY_WITH_TIMEOUT((clickAt(canvas, {60, 280}), !rig.nav.path().isEmpty()), waitMs);
        QCOMPARE(rig.nav.path(), QStringList{test::ArtifactsRig::standup});
        QCOMPARE(rig.nav.section(), MainNavigation::Section::Meetings);

        // B's page was kept with what it posted; A's, changed elsewhere meanwhile, loads again.
        view.setSelection(canvasB);
        QCOMPARE(canvas->loads(), 1);
        rig.model->workspaceItems()->saveCanvasState(canvasA, QStringLiteral("<!doctype html>\n<p>edited</p>"));
        view.setSelection(canvasA);
        QCOMPARE(canvas->loads(), 2);
        QCOMPARE(canvas->loadsAhead(), 1);
        LinkOpener::setOpener({});
    }
};

} // namespace tst_artifacts_x11

using tst_artifacts_x11::TestArtifactsX11;

namespace {
int runArtifactsX11(int argc, char **argv) {
    // Real Qt WebEngine; CI runs as root (no sandbox) and without a GPU.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    CanvasModule::setFolder(QStringLiteral(DODUVADIV_TEST_BIN_DIR "/../libexec/doduvadiv"));
    return test::runOnDesktop<TestArtifactsX11>(argc, argv, 1400, 900, tst_artifacts_x11::g_display);
}
} // namespace

DODUVADIV_TEST_FUNCTION(runArtifactsX11)

#include "tst_artifacts_x11_integration.moc"
