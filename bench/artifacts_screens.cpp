// The Artifacts screen on a real app model over bench/corpus.h's 1,500
// meetings, with 300 documents and five canvases of 2 MB each, in a window
// on a private X display with a window manager, the canvases in real Qt
// WebEngine loaded from the build's canvas module as the program loads it,
// milliseconds:
//  (d1) Select to paint: an artifact selected in the list until the screen
//       has repainted; for a canvas, until its page has loaded and the window
//       shows it (its heading read back from the window), apart for each
//       canvas's first showing (its page loads) and the later ones (its page
//       was kept). The screen loads the canvases at the top of its list
//       once it shows; the selections start after a moment's look (until
//       those have loaded: how long, and the main thread's longest stall
//       meanwhile, are printed). Goal: p95 < 100 ms.
//  (d2) Thirty saves of a 2 MB canvas page in one second (as a page posting
//       on every tick): the longest the main thread is held between two
//       events. Goal: < 16 ms; "archive.json" holds the last state.

#include "corpus.h"
#include "started.h"
#include "timing.h"

#include "canvas/CanvasModule.h"
#include "canvas/CanvasView.h"
#include "model/AppModel.h"
#include "model/navigation/MainNavigation.h"
#include "records/ArchiveItem.h"
#include "screens/artifacts/ArchiveDetail.h"
#include "screens/artifacts/ArchiveView.h"

#include "base/JSON.h"
#include "base/Settings.h"

#include "support/XvfbDisplay.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A checklist page of nearly 2 MB (posts stop at 1,999,999 characters) that
// names one meeting somewhere in the middle.
QString bigCanvas(int index, const QString &meetingTitle) {
    QString rows;
    const QString row = QStringLiteral("<li><label><input type=\"checkbox\"> Follow up on the pricing numbers "
                                       "with the launch team, item %1</label></li>\n");
    int i = 0;
    while (rows.size() < 985'000)
        rows += row.arg(i++);
    return QStringLiteral("<!doctype html>\n<html><head><title>Board %1</title></head><body><h1>Board %1</h1><ul>")
               .arg(index) +
           rows + QStringLiteral("</ul><p>From ") + meetingTitle + QStringLiteral("</p><ul>") + rows +
           QStringLiteral("</ul></body></html>");
}

std::vector<ArchiveItem> artifacts(const AppModel &model) {
    std::vector<ArchiveItem> out;
    const auto &meetings = model.meetings()->meetings();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 5; ++i) {
        ArchiveItem c;
        c.id = JSON::newUUID();
        c.title = QStringLiteral("Board %1").arg(i);
        c.kind = ArchiveItem::Kind::Canvas;
        c.markdown = QStringLiteral("- one\n- two");
        c.createdAt = now.addSecs(-i);
        c.html = bigCanvas(i, meetings[size_t(i * 97) % meetings.size()].title);
        out.push_back(c);
    }
    for (int i = 0; i < 300; ++i) {
        ArchiveItem d;
        d.id = JSON::newUUID();
        d.title = QStringLiteral("Status report %1").arg(i);
        d.kind = i % 3 == 0 ? ArchiveItem::Kind::Presentation : ArchiveItem::Kind::Document;
        d.markdown = QStringLiteral("# Status %1\n\nWe shipped **the launch**.\n\n---\n\n- Pricing\n- Numbers\n").arg(i)
                         .repeated(8);
        d.meetingIDs = {meetings[size_t(i * 13) % meetings.size()].id};
        d.createdAt = now.addSecs(-100 - i);
        out.push_back(d);
    }
    return out;
}

// The canvas pane's top strip (the page's meta line and heading) as the window shows it.
QImage canvasStrip(QWidget &window, QWidget *pane) {
    const QPoint at = pane->mapTo(&window, QPoint(0, 0));
    return window.grab(QRect(at, QSize(pane->width(), std::min(pane->height(), 220)))).toImage();
}

// Text on the strip: enough pixels away from its background (the top-left one).
bool hasText(const QImage &strip) {
    if (strip.isNull())
        return false;
    const QRgb ground = strip.pixel(0, 0);
    int inked = 0;
    for (int y = 0; y < strip.height(); y += 2)
        for (int x = 0; x < strip.width(); x += 2) {
            const QRgb p = strip.pixel(x, y);
            if (std::abs(qGray(p) - qGray(ground)) > 60)
                ++inked;
        }
    return inked > 40;
}

// A canvas selection: until the page of `id` has loaded and the window shows
// text other than what it showed before (each canvas's heading differs). The
// reading back is the bench's own work: the time is the start of the read that
// found the page, and `seen` has the main-thread CPU the reads took. False when
// the page is not shown within a minute.
struct Seen {
    double shownMs = 0, loadedMs = 0, readCpuMs = 0, longestReadMs = 0;
};
bool showCanvas(ArchiveView &view, CanvasView *canvas, const QString &id, Seen &seen) {
    const QImage before = canvasStrip(view, canvas);
    QElapsedTimer since;
    since.start();
    auto now = [&] { return double(since.nsecsElapsed()) / 1e6; };
    bool loaded = false, shown = false;
    QEventLoop wait;
    QTimer look;
    look.setInterval(5);
    const int loads = canvas->loads();
    QObject::connect(&look, &QTimer::timeout, [&] {
        // A page kept from an earlier showing has loaded already.
        if (!loaded && canvas->loaded() == id && canvas->loads() == loads) {
            loaded = true;
            seen.loadedMs = now();
        }
        if (!loaded)
            return;
        const double at = now(), cpu = threadCpuMs();
        const QImage strip = canvasStrip(view, canvas);
        shown = hasText(strip) && strip != before;
        seen.readCpuMs += threadCpuMs() - cpu;
        seen.longestReadMs = std::max(seen.longestReadMs, now() - at);
        if (shown) {
            seen.shownMs = at;
            wait.quit();
        }
    });
    QObject::connect(canvas, &CanvasView::pageLoaded, &look, [&](const QString &page) {
        if (page == id && !loaded) {
            loaded = true;
            seen.loadedMs = now();
        }
    });
    QTimer::singleShot(60'000, &wait, &QEventLoop::quit);
    look.start();
    view.setSelection(id);
    wait.exec();
    return shown;
}

// The longest gap between two turns of the event loop while it runs, on the
// wall clock and in the main thread's own CPU time.
struct StallWatch {
    double longest = 0, longestCPU = 0, lastCPU = 0;
    QElapsedTimer gap;
    QTimer turn;
    StallWatch() {
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [this] {
            longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
            restart();
        });
    }
    void restart() {
        gap.restart();
        const double cpu = threadCpuMs();
        longestCPU = std::max(longestCPU, cpu - lastCPU);
        lastCPU = cpu;
    }
    void start() {
        gap.start();
        lastCPU = threadCpuMs();
        turn.start();
    }
};

// The user looks at the screen a moment before choosing: the canvases at the
// top of the list load meanwhile, one after another. How long that takes, and
// the longest the main thread is held while it runs.
void loadAhead(ArchiveView &view, CanvasView *canvas) {
    QElapsedTimer since;
    since.start();
    StallWatch stalls;
    stalls.start();
    while (since.elapsed() < ArchiveView::aheadDelayMs + 100 ||
           ((view.detail()->preparingCanvases() || canvas->preparing()) && since.elapsed() < 120'000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stalls.turn.stop();
    std::printf("  pages loaded ahead: %d in %.0f ms after the screen showed; meanwhile the longest main-thread "
                "stall %.2f ms wall, %.2f ms CPU (web views made, the engine started once)\n",
                canvas->loadsAhead(), double(since.elapsed()), stalls.longest, stalls.longestCPU);
}

void selectToPaint(AppModel &model, MainNavigation &nav) {
    std::printf("(d1) Select to paint, %zu artifacts, %zu meetings\n", model.data()->archive().size(),
                model.meetings()->meetings().size());
    ArchiveView view(model, nav, ScreenTable::desktop());
    view.resize(1280, 860);
    view.show();
    settle();
    view.grab();
    auto *canvas = static_cast<CanvasView *>(view.detail()->canvas());
    loadAhead(view, canvas);
    // The screen opened on the newest artifact; the rounds start from none.
    view.setSelection(std::nullopt);
    settle();
    // Wall time and the main thread's own CPU (a loaded machine stretches the first).
    std::vector<double> documents, canvases, documentsCPU, canvasesCPU;
    // Each canvas's first showing loads its page; later ones show the page kept.
    std::vector<double> firstShowings, shownAgain, untilLoaded;
    double longestRead = 0;
    const auto &archive = model.data()->archive();
    for (int round = 0; round < 4; ++round)
        for (size_t i = 0; i < archive.size(); i += archive[i].kind == ArchiveItem::Kind::Canvas ? 1 : 17) {
            const QString id = archive[i].id;
            const bool isCanvas = archive[i].kind == ArchiveItem::Kind::Canvas;
            const double cpu = threadCpuMs();
            bool shown = true;
            Seen seen;
            double ms = timed([&] {
                if (isCanvas) {
                    shown = showCanvas(view, canvas, id, seen);
                    return;
                }
                view.setSelection(id);
                settle();
                view.repaint();
            });
            if (isCanvas) {
                ms = seen.shownMs;
                untilLoaded.push_back(seen.loadedMs);
                (round == 0 ? firstShowings : shownAgain).push_back(ms);
                longestRead = std::max(longestRead, seen.longestReadMs);
            }
            // The label in place of a page must never be what is timed.
            if (isCanvas && !canvas->surface()) {
                std::printf("  FAILED: the canvas module did not load: %s\n", qPrintable(canvas->problem()));
                std::exit(1);
            }
            if (!shown) {
                std::printf("  FAILED: canvas %zu was not shown within a minute\n", i);
                std::exit(1);
            }
            const double spent = threadCpuMs() - cpu - seen.readCpuMs;
            (isCanvas ? canvases : documents).push_back(ms);
            (isCanvas ? canvasesCPU : documentsCPU).push_back(spent);
            // A selection far above its CPU waited on something: named, to be found.
            if (ms > 50)
                std::printf("  slow: round %d, %s %zu: %.2f ms wall, %.2f ms main-thread CPU\n", round,
                            isCanvas ? "canvas" : "document", i, ms, spent);
        }
    const Figures d = figures(documents), c = figures(canvases);
    const Figures dc = figures(documentsCPU), cc = figures(canvasesCPU);
    print("document or presentation", d);
    print("2 MB canvas, loaded and on screen", c);
    print("2 MB canvas, first showing (page loaded)", figures(firstShowings));
    print("2 MB canvas, shown again (page kept)", figures(shownAgain));
    print("2 MB canvas, until its page had loaded", figures(untilLoaded));
    print("document or presentation, main-thread CPU", dc);
    print("2 MB canvas, main-thread CPU", cc);
    std::printf("  canvas pages loaded %d times on selection; reading the window back (not counted) took up to %.2f ms a time\n",
                canvas->loads(), longestRead);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(d.p95 < 100 && c.p95 < 100, "p95 < 100 ms (wall)");
    verdict(dc.p95 < 100 && cc.p95 < 100, "p95 < 100 ms (main-thread CPU)");
}

void canvasSaves(AppModel &model, MainNavigation &nav) {
    std::printf("(d2) Thirty saves of a 2 MB canvas in one second\n");
    ArchiveView view(model, nav, ScreenTable::desktop());
    view.resize(1280, 860);
    view.show();
    const ArchiveItem canvas = model.data()->archive().front();
    auto *page = static_cast<CanvasView *>(view.detail()->canvas());
    // Its source meeting is sought on the pool first (once per text and meetings).
    const double search = timed([&] {
        view.setSelection(canvas.id);
        while (view.detail()->sourcePending() || page->loaded() != canvas.id)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    });
    std::printf("  first showing, source sought on the pool: %.2f ms\n", search);
    // Saves come while the user works on a page, after the pages ahead have loaded.
    loadAhead(view, page);
    // The longest gap between two turns of the event loop while the saves come and go.
    StallWatch stalls;
    // The pages are made first: making them is the page's work, not ours.
    std::vector<QString> pages;
    for (int i = 0; i < 30; ++i)
        pages.push_back(QString(*canvas.html).replace(QStringLiteral("item %1<").arg(i), QStringLiteral("item %1 done<").arg(i)));
    int sent = 0;
    QTimer post;
    post.setInterval(33);
    QObject::connect(&post, &QTimer::timeout, [&] {
        const double ms = timed([&] { page->receive(pages[size_t(sent)]); });
        stalls.longest = std::max(stalls.longest, ms);
        if (++sent == 30)
            post.stop();
    });
    stalls.start();
    post.start();
    QElapsedTimer all;
    all.start();
    while (all.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stalls.turn.stop();
    const auto stored = model.data()->archiveStore().load();
    const bool lastKept = !stored.empty() && stored.front().id == canvas.id && stored.front().html &&
                          stored.front().html->contains(QStringLiteral("item 29 done<"));
    const auto shown = model.data()->archive();
    std::printf("  posts %d; in memory: %s; archive.json: %zu artifacts, first %s\n", sent,
                !shown.empty() && shown.front().html && shown.front().html->contains(QStringLiteral("item 29 done<"))
                    ? "last state"
                    : "not the last state",
                stored.size(), stored.empty() ? "-" : qPrintable(stored.front().title));
    std::printf("  longest main-thread stall %.2f ms wall, %.2f ms of main-thread CPU; archive.json holds the last "
                "state: %s\n",
                stalls.longest, stalls.longestCPU, lastKept ? "yes" : "NO");
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(stalls.longest < 16 && lastKept, "stall < 16 ms (wall), file = last state");
    verdict(stalls.longestCPU < 16 && lastKept, "stall < 16 ms (main-thread CPU), file = last state");
}

} // namespace

int main(int argc, char **argv) {
    // A desktop as users have one: an X display with a window manager. No GPU here;
    // as root the web engine runs only without its sandbox.
    test::XvfbDisplay display;
    if (!display.start(1400, 900)) {
        std::printf("FAILED: no X display: %s\n", qPrintable(display.problem()));
        return 1;
    }
    qputenv("DISPLAY", display.display().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    test::WindowManager windowManager;
    if (!windowManager.start())
        std::printf("no window manager (openbox): windows unmanaged\n");
    CanvasModule::setFolder(QStringLiteral(DODUVADIV_CANVAS_MODULE_DIR));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    bench::writeCorpus(root + QStringLiteral("/meetings"));
    AppServices services;
    services.appLanguage = QStringLiteral("en");
    AppModel model(DataFolder{root, std::nullopt}, std::move(services));
    bench::waitForStart(model);
    // The one-time clean-up of the corpus's transcripts on a first start
    // re-saves meetings as it ends; selections are timed after it.
    bench::waitForTranscriptCleanup(model);
    model.workspaceItems()->saveArchive(artifacts(model));
    settle();
    MainNavigation nav;
    nav.setSpace(std::nullopt);
    selectToPaint(model, nav);
    canvasSaves(model, nav);
    model.retire();
    return 0;
}
