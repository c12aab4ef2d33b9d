// The Artifacts screen on a real app model over bench/corpus.h's 1,500
// meetings, with 300 documents and five canvases of 2 MB each, offscreen,
// main thread, milliseconds:
//  (d1) Select to paint: an artifact selected in the list until the screen
//       has repainted, for documents and the large canvases (whose source
//       search runs on the pool). Goal: p95 < 100 ms.
//  (d2) Thirty saves of a 2 MB canvas page in one second (as a page posting
//       on every tick): the longest the main thread is held between two
//       events. Goal: < 16 ms; "archive.json" holds the last state.

#include "corpus.h"
#include "started.h"
#include "timing.h"

#include "ArtifactsScreens.h"
#include "canvas/CanvasView.h"
#include "model/AppModel.h"
#include "model/navigation/MainNavigation.h"
#include "records/ArchiveItem.h"
#include "screens/artifacts/ArchiveDetail.h"
#include "screens/artifacts/ArchiveView.h"

#include "base/JSON.h"
#include "base/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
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

void selectToPaint(AppModel &model, MainNavigation &nav) {
    std::printf("(d1) Select to paint, %zu artifacts, %zu meetings\n", model.data()->archive().size(),
                model.meetings()->meetings().size());
    ArchiveView view(model, nav);
    view.resize(1280, 860);
    view.show();
    settle();
    view.grab();
    // Wall time and the main thread's own CPU (a loaded machine stretches the first).
    std::vector<double> documents, canvases, documentsCPU, canvasesCPU;
    const auto &archive = model.data()->archive();
    for (int round = 0; round < 4; ++round)
        for (size_t i = 0; i < archive.size(); i += archive[i].kind == ArchiveItem::Kind::Canvas ? 1 : 17) {
            const QString id = archive[i].id;
            const double cpu = threadCpuMs();
            const double ms = timed([&] {
                view.setSelection(id);
                settle();
                view.repaint();
            });
            const bool canvas = archive[i].kind == ArchiveItem::Kind::Canvas;
            const double spent = threadCpuMs() - cpu;
            (canvas ? canvases : documents).push_back(ms);
            (canvas ? canvasesCPU : documentsCPU).push_back(spent);
            // A selection far above its CPU waited on something: named, to be found.
            if (ms > 50)
                std::printf("  slow: round %d, %s %zu: %.2f ms wall, %.2f ms main-thread CPU\n", round,
                            canvas ? "canvas" : "document", i, ms, spent);
        }
    const Figures d = figures(documents), c = figures(canvases);
    const Figures dc = figures(documentsCPU), cc = figures(canvasesCPU);
    print("document or presentation", d);
    print("2 MB canvas", c);
    print("document or presentation, main-thread CPU", dc);
    print("2 MB canvas, main-thread CPU", cc);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(d.p95 < 100 && c.p95 < 100, "p95 < 100 ms (wall)");
    verdict(dc.p95 < 100 && cc.p95 < 100, "p95 < 100 ms (main-thread CPU)");
}

void canvasSaves(AppModel &model, MainNavigation &nav) {
    std::printf("(d2) Thirty saves of a 2 MB canvas in one second\n");
    ArchiveView view(model, nav);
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
    // The longest gap between two turns of the event loop while the saves come and go.
    // On the wall clock and in the main thread's own CPU time.
    double longest = 0, longestCPU = 0, lastCPU = threadCpuMs();
    QElapsedTimer gap;
    gap.start();
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
        const double cpu = threadCpuMs();
        longestCPU = std::max(longestCPU, cpu - lastCPU);
        lastCPU = cpu;
    });
    // The pages are made first: making them is the page's work, not ours.
    std::vector<QString> pages;
    for (int i = 0; i < 30; ++i)
        pages.push_back(QString(*canvas.html).replace(QStringLiteral("item %1<").arg(i), QStringLiteral("item %1 done<").arg(i)));
    int sent = 0;
    QTimer post;
    post.setInterval(33);
    QObject::connect(&post, &QTimer::timeout, [&] {
        const double ms = timed([&] { page->receive(pages[size_t(sent)]); });
        longest = std::max(longest, ms);
        if (++sent == 30)
            post.stop();
    });
    gap.restart();
    lastCPU = threadCpuMs();
    watch.start();
    post.start();
    QElapsedTimer all;
    all.start();
    while (all.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    watch.stop();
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
                longest, longestCPU, lastKept ? "yes" : "NO");
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(longest < 16 && lastKept, "stall < 16 ms (wall), file = last state");
    verdict(longestCPU < 16 && lastKept, "stall < 16 ms (main-thread CPU), file = last state");
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerArtifactsScreens();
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
