// The desktop shell, offscreen: from creating the app host to the main
// window's first paint on an empty data folder and on 1,500 meetings (beside
// MeetingStore::all() alone on the same files); a workspace switch from the
// 1,500-meeting workspace to a 10-meeting one; resident memory and wake-ups
// after 30 s idle on the empty folder.
//
// Then the real program (bin/doduvadiv, which hands over to the desktop
// program) on the real services: a private session bus with the calendar
// service on a small calendar, a PulseAudio server (the call detector runs)
// and a Secret Service (on the calendar's bus too); offscreen and on a private
// Xvfb display, on an empty data folder and on 1,500 meetings, set up with a
// provider (so the calendar is read) and past the sign-in splash. Printed: time from the launch to the first window's first flush
// (the first launch, as a user meets it, and the median of 3; the CPU time
// and page faults by then), resident memory at rest, and the wake-ups of all
// its threads over 60 s once start-up has settled (30 s after the window).
// DODUVADIV_BENCH_PROGRAM names another program to measure (an older build).
// With --with-meetings, the same on the 1,500-meeting corpus beside a store
// load in the bench's process. The window shows the list before the
// transcripts are read; "records whole" is when they are in. Before the
// list was read up to the transcripts (load 9): with its meetings 1.62-2.28x
// offscreen, 2.18-2.55x under Xvfb; after (load 6-7): 0.63-0.88x and
// 0.71-1.05x, the records whole 1.3-1.7x; quiet (load 1): offscreen
// 0.98-1.04x (a first launch 1.67x), Xvfb 1.53-1.77x, where the first
// window alone, its list still empty, took 1.3-1.6x the quiet store load.
// Then the whole records, read right after the list on every processor,
// took the main thread's turns while it built and drew the window (tens of
// involuntary switches, 50-100 ms later under Xvfb): now the list is read on
// fewer threads than processors, the lines once the window has drawn the
// list, and the tray after the first frames. Before (load 6): Xvfb with its
// meetings 1.11-1.60x; after, load 5-8: offscreen <= 0.99x, Xvfb <= 1.12x;
// load 1-3: Xvfb 0.93-1.32x, offscreen 0.93-1.35x, the slow runs those whose
// first window alone came late.
// With --first-window only the real program's first window on an empty data
// folder is measured (offscreen and under Xvfb, 3 launches each, nothing else
// before them in this process), with its CPU time and page faults at that
// moment: the figure for work on the start-up alone.
// Beside every first window on an empty folder: its main thread's CPU time by
// the first frame (the program logs it on its start-up log), and the same 3
// launches under a load of twice the cores the bench runs on (busy child
// processes on those cores, fewer by what already runs there), each beside
// the smallest Qt Widgets program (app_shell_smallest_window) quiet and under
// that load.
//
// With --memory, the memory goals alone under Xvfb (--after-call: the first
// of them, --at-rest: the second): 60 s after a call ended, against the rest before it (a meeting
// application records on the private sound server, someone speaks on the
// call's sink for 30 s, the application hangs up, and the detector ends the
// call 20 s later); and at rest on the 1,500-meeting corpus against its
// meetings' JSON, after the first start on a folder and after the start that
// follows it. The full run prints them too.
// Before the speech engine was let go after a call (load 38): 70.2 MiB at
// rest, 419.9 MiB in the call, 164.5 MiB 60 s after it (2.34x). Let go and
// the allocator's free memory given back (load 28-57): 127.4-155.9 MiB
// (1.82-2.26x), as glibc had raised its trim threshold past the decoders'
// free heap tops; with fixed thresholds (1 MiB trim, 512 KiB mmap) 70.0 MiB
// (1.00x; 4 and 8 MiB: 81.0 MiB, 1.16x). On 1,500 meetings (load 40):
// 250.7 MiB after a restart (1.40x the 178.8 MiB of JSON), 289.5 MiB after
// a first start (1.62x); after the changes above 252.1 and 295.0 MiB: the
// same, within the runs' spread. Later, --at-rest, the program before and
// after side by side (load 30): 249.8 and 289.0 MiB before (1.40x, 1.62x);
// 214.9 and 253.1 MiB (1.20x, 1.42x) once the daily review held its groups'
// meetings by id (not copies of every pending record for the whole run), its
// digest stopped building Line objects that stayed with the list's records,
// and threads shared at most 8 allocator arenas (some 80 before). What a
// first start leaves above a restart is the one-time transcript clean-up's:
// with the clean-up marked done, a first start rested at 219.9 MiB (before
// the arena limit). The records the clean-up showed were new copies of every
// field, decoded on the pool among the buffers the pass had freed; once a
// file as the list read it was written from the list's own record (side by
// side, load 1-11): after a first start 251.8-253.9 MiB before (1.41-1.42x),
// 232.1-232.9 after (1.30x); after a restart 214.3-215.4 either way (1.20x).
// Then the store let go of its copy of each record the list holds, the list
// keeping the store's (decoded among the record's lines) in place of its own
// and giving it back at a reload (side by side, three pairs, load 24-37):
// after a restart 204.4-205.0 MiB (1.15x) against 212.2-212.9 (1.19x);
// after a first start 228.1-237.9 against 230.0-237.7 (1.28-1.33x either
// way). The records in use fell by 9.5 MiB in both; what a first start
// keeps above a restart is free memory inside the allocator's arenas
// (22-32 MiB resident in free chunks at rest, against 5-7 after a restart),
// which trimming cannot give back. Copying the records the clean-up showed
// on the main thread did not move it (side by side, load 11-23): with the
// transcripts rebuilt into one block each, after a first start 237.6, 230.6
// and 230.2 MiB; with the whole record copied too, 229.4, 228.9 and 229.7;
// with the list's copies kept over the store's, 228.7 and 228.9; against
// 229.3, 229.4 and 227.2 before (after a restart 202-206 MiB in all). What
// holds those pages is not the records.
// Beside each figure at rest, the height the program's resident memory
// reached by then (VmHWM). The allocator's own account at rest (load 17-22):
// a first start holds 141.7 MiB in use against 134.6 after a restart, its
// arenas 19,265 free chunks against 5,576, and the tops of the threads'
// heaps 10.2 MiB free against 2.5 (a give-back walks the free chunks, never
// a thread heap's top: below the 4 MiB trim threshold it stays). Reading
// every record again from its file once the clean-up had shown them (a
// batch at a time on a thread of its own, taking the place of equal ones)
// brought the memory in use to a restart's (134.8 MiB) but not the rest:
// 228.0 and 228.2 MiB after a first start against 231.1 and 230.4 (the new
// records fill a heap of their own, and what else lay among the old ones
// is left alone in theirs); freed all at the end, 219.9 MiB, but at a
// height of 376.9 against 276.2. Not kept. A give-back that also cuts the
// threads' free heap tops (side by side, three pairs, load 5-31): after a
// first start 225.6, 228.8 and 227.6 MiB against 230.4, 231.5 and 228.9
// (1.26-1.28x against 1.28-1.29x); after a restart 204.0, 203.8 and 204.3
// against 206.8, 206.2 and 208.1; at their height 276-279 against 278-282
// and 245-247 against 237-244. What a first start still keeps above a
// restart is free space among live blocks of the threads' heaps.
// Then the clean-up ran before the lines were read, on the files (each
// read, cleaned and written on the readers' pool, none kept), and the list
// read the cleaned files as a restart does (side by side, three pairs, load
// 22-36): after a first start 206.5, 205.3 and 206.8 MiB (1.15-1.16x)
// against 225.1, 226.5 and 227.7 (1.26-1.27x); after a restart 205.1,
// 206.1 and 205.2 against 203.6, 204.0 and 204.6; at the first start's
// height 244-249 against 264-273. With the records the pass wrote kept by
// the store for the read (no second decode), 215.5 MiB (1.21x). The
// records are whole later at a first start, after the pass (--with-meetings,
// every launch a first start on this corpus, whose every meeting the pass
// rewrites; side by side, load 26-30): Xvfb 3.9-5.2 s against 0.64-0.86 s,
// offscreen 4.5-5.6 s against 0.43-0.56 s; a restart is as before. At load
// 13, 1.1-2.0 s; the pass itself 0.9-1.8 s, of which writing the 1,500 files
// durably is some 0.9 s on this disk with any number of threads, and the
// judging about 0.5 s of processor time in all (26 names known).
// Then the pass read the files through the list's own store and the list
// took those records, decoding again only the files the pass wrote (--at-rest
// on 2 cores, load 4-16, the builds one after the other): after a first
// start 206.0-207.1 MiB (1.15-1.16x) and 206.6-206.8 once the judging was
// faster, against 201.8-207.2 before; after a restart 205.9 and 206.6
// against 206.4-207.0; at the first start's height 239-248 against 243-249.
// Keeping the records the pass wrote rested at 221.3 MiB (1.24x): each
// cleaned transcript held its lines out of its old block with an index of
// where each starts. On 2 cores the restart of a run often showed no window
// within the bench's 60 s (0.0 MiB), with either build.
//
// Goals: first paint <= 1.3x the store load + 150 ms; the switch into the
// small workspace < 300 ms; idle RSS on an empty folder < 100 MB; no more
// wake-ups than the 2 s call-detector poll (0.5 per second). The real
// program: first window on an empty folder <= 250 ms, quiet and at a load of
// 2x the cores; <= 100 ms of main-thread CPU before its first frame; memory at rest on an
// empty folder < 100 MB, <= 0.5 wake-ups per second; 60 s after a call <=
// 1.1x the rest before it; at rest on 1,500 meetings <= 1.2x their JSON,
// after a first start too.
//
// This session, --first-window, the program before and after the back ends
// became modules and "doduvadiv" stopped loading Qt before its exec (the two
// one after the other, load 7.3-7.6 on 8 cores): under Xvfb 473/544 ms first
// launch before (3760 page faults, 400-520 ms CPU), 261/373 ms after (3010
// faults, 330-380 ms CPU); offscreen 209/411 ms before, 132/193 ms after.
// At load 16-19 every figure is 2-4x these. Page faults cost about 0.1 ms
// each on these machines: they, not the instructions, are most of a start.
//
// The main thread by the first frame, step by step (thread CPU time read
// around each start-up step, Xvfb, load 20-40 on 15 cores, medians of 3-9
// launches; empty folder / 1,500 meetings): before main() 26-29 / 26-28 ms
// (the loader and static initialisers; Qt Charts and the two OpenGL
// libraries it pulled in were 2.4 ms of it), QApplication 10 / 9, the
// language and the single-instance claim 3-7 / 2, the delegate and the
// model's parts 3-4 / 5-6 (with meetings the data folder's owner-only walk
// reads the 1,500 files' folder: +2.3 ms), the model's start-up 3-5 / 2-3,
// Home and the main view 17-25 / 18-23, showing the window 6 / 6, the events
// up to the first paint 4 / 3, the paint and its flush 17-21 / 14-20. The
// meetings' list is read off the main thread and lands after the first flush
// (or, when it is quick, before the window is built, so that Home is built
// with it). The figure was first read by a queued call after the first
// paint, which ran after every event queued meanwhile: with meetings the
// list's application (4-5 ms) and the repaint it caused counted, though the
// frame was out. An event posted at a high priority at the first paint is
// the next one delivered after the flush (0.1-0.5 ms after it); the
// reference reads its figure the same way.
// Then the servers' list saved only when it changed (a fresh folder has none
// yet, so these launches still write it) and the owner-only walk on the pool
// behind a tightened root, 1,500 meetings, load 12-18, 6 launches each,
// alternated: main thread 56.5 / 56 / 56 ms under Xvfb, 58.5 / 53.5 / 55.5
// offscreen (before / the save / and the walk): within the launches' spread
// of 45-77 ms, as cuts of 1-3 ms are.
// Then Qt Charts went into a module loaded with the first chart (and with it
// Qt OpenGL and OpenGL Widgets: 61 libraries at start, 64 before), the login
// shell that reads the tools' PATH (a fork of the whole process) waited for
// the first window, and the single-instance claim stopped flushing and
// removing a lock file and making a temporary folder for its socket, where
// the main thread waited 20-50 ms on the file system under load (the runtime
// folder is on a disk here). Ten runs of --first-window, before and after
// alternated, the machine already at load 17-31 on 15 cores: offscreen at 2x
// load, first launch median 364 ms before, 208 after (goal met in 3 and 7 of
// 10), all launches 302 / 247; under Xvfb at 2x load 316 / 324 (3 of 10
// either way); quiet 122 / 91 offscreen, 128 / 133 under Xvfb; main thread
// by the first frame 60-78 ms either way. With 1,500 meetings (3 runs each,
// load 8-14) the same within the spread. Under load the main thread then
// waits off its processor about as long as it runs: for the raster engine's
// fills, which Qt splits over its global pool and waits for (35-85 ms a
// launch; a pool of 2 threads waits as long), the session bus's connection
// (3-13 ms, as long when it is made on a thread of its own beforehand), the
// meetings' reader thread taking its folder (6-12 ms) and the flushed writes
// of a new folder's told.json and mcp-servers.json (5-11 ms).
// Then the Xvfb runs got a window manager (openbox), as a desktop has. Where
// the main thread's time goes under Xvfb at 2x load, empty folder (each
// start-up step's wall time beside its thread CPU time and run-queue wait
// from /proc/thread-self/schedstat, medians of 10 launches, load 19-22 on
// 11 cores): 180-330 ms to the first frame, of it 75-82 ms running, 120-185
// ms waiting for a processor and 65-90 ms asleep. Before main() 38 ms (18
// CPU), QApplication 20-25 (7-9), the delegate and the model 25-35 (5 CPU:
// the session bus 7, the meetings' reader taking its folder 5, the
// workspace's files 4, the servers' scan 3), Home and the main view 28
// (14-17), showing the window 24 (5), until the manager has mapped it 16-24
// (5-7), the paint and its flush 50-70 (15). In the paint the raster engine
// hands about 100 pieces of its fills to Qt's global pool and waits for each
// batch (58 of them for the one scroll bar's gradient and lines, Fusion's):
// running them in line (a preloaded shim, only to measure) took 11 ms off
// the median. The first window's icon drawn beforehand (PNGs at the four
// sizes a window hands the window system) was not kept: reading a PNG made
// Qt load every image plugin first (four libraries), where the SVG engine
// loaded none. The servers' scan and a fresh folder's told.json now wait for
// the first frame. Side by side, before and after, three runs of
// --first-window each (load 4.5-10 on 15 cores, the bench's own busy
// processes making the 2x): Xvfb at 2x, all 9 launches, median 298 ms
// (198-640) before, 297 (201-528) after, main thread 79 ms (69-87) and 74
// (69-78); offscreen at 2x 235 (107-808) and 218 (145-674); quiet, main
// thread under Xvfb 74 (62-79) and 71 (66-77): the cuts are within the
// launches' spread. The smallest Qt Widgets window under Xvfb at that load:
// median 96 ms (31-213, 18 launches).
// Then the first frame filled nothing on the raster engine's pool: up to the
// first frame under Xvfb the program handed it 109 pieces (a breakpoint on
// QThreadPool::start), 58 of them for Home's Fusion scroll bar, 20 the
// checklist card, 11 the ask box and its button, 9 the two switchers, 6 the
// window icon's SVG drawn at the four sizes X11 is handed; after, one (the
// meetings' read-ahead). Pages' bars draw through the cached groove, its
// first drawing made on band-tall pictures of their own (clipped bands came
// out different: Fusion clips and ends its lines itself); the icon is drawn
// once at those sizes, so the SVG icon engine loads after the first frame.
// Side by side, alternated, 13 pairs of runs (39 launches a cell, load 10-20
// on 15 cores, the bench adding up to 20 busy processes): offscreen at 2x
// median 169 ms (68-343) before, 151 (56-594) after the scroll bar and
// cards; Xvfb at 2x 219 (94-601) and 222 (81-1034), main thread 66 and 67 ms.
// With the icon too, 8 pairs (24 launches a cell, load 35-55 on 15 cores from
// other sessions): Xvfb quiet 108 ms (84-327) before, 92 (56-239) after; Xvfb
// at 2x 180 (86-425) and 147 (71-1344), 19 of 24 within 250 ms either way
// (the first launch's verdict met in 4 and 6 of the 8 runs);
// offscreen at 2x 112 (58-1593) and 159 (54-1835); main thread under Xvfb at
// 2x 66 (53-75) and 60 ms (51-71). At that machine load the bench often
// added no busy process of its own: the kernel's automatic groups give each
// session its share of the processors, so another session's work took fewer
// turns from the program than busy processes of the bench's own (with 22 of
// them always, the same pairs: Xvfb at 2x 554 ms before, 307 after; the
// smallest window 131 and 89). Not kept: the font database read on the main
// thread in place of its own thread (12 pairs: quiet 7-18 ms slower, at 2x
// within the spread), and fontconfig's configuration loaded on a thread
// before the application connects to the display (24 pairs: within the
// spread). Before main(), "--version" costs 17.1 ms of CPU and 1,093 page
// faults, an empty program linked with Qt Widgets 13.7 ms and 755; the
// loader's own relocations are some 1.5 ms of it: link flags have little to
// take there.
// Then the main thread by phase (perf at 4 kHz with call stacks, Xvfb, quiet,
// four launches; the smallest window beside it): before main() 11 ms either
// way (the program's --version 12.3 ms of CPU and 1,084 faults against 9.1
// and 755 for an empty Qt Widgets program), QApplication 7 / 7.5, Home 7
// (mostly fonts: the first engines and glyphs), the rest of the main view
// and showing 5, the first paint 12 against 3, the events between 4. X11
// requests answered before the map: 128 polls, 97 writes and 43 reads of the
// socket, as many as the smallest window's. At the first frame 87 of 185
// widgets are not visible, nearly all Home's sections below the fold, whose
// heights set the scroll bar's thumb in that frame. Two pieces of work left
// the first frame's way: the window's frame saved as the window
// manager framed it (the settings file flushed, just before the first
// frame), now once a move has settled; and the calendar service's module
// loaded on the pool beside the window (8-17 ms of CPU, some 230 page
// faults) while that frame said the calendar was being read, now after it.
// Side by side, 16 pairs alternated on 2 cores (load 11-16 on 15 cores from
// other sessions): Xvfb at 2x, all launches median 185 ms (93-279) before,
// 176 (105-243) after, the first launch's verdict met in 15 and 16 of 16;
// main thread 53 and 48 ms; faults by the first frame 3486 and 3256; the
// smallest window at that load 79 and 91 ms. What the bench itself adds:
// the painting log it reads the flushes from is some 460 lines (76 KB)
// before the first flush, formatted and written on the main thread.

#include "busy_load.h"
#include "corpus.h"
#include "services.h"
#include "timing.h"

#include "window/MainWindow.h"
#include "window/MainWindowController.h"
#include "screens/setup/SetupWindowController.h"

#include "host/AppHost.h"
#include "model/AppModel.h"
#include "widgets/ScreenTable.h"

#include "support/XvfbDisplay.h"

#include "base/AppPaths.h"
#include "base/Settings.h"
#include "records/MeetingStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <tuple>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <ctime>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {

// The first paint in any main window after it was armed: of a widget in it,
// since the window's own widget is not painted where its children cover it.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            qobject_cast<MainWindow *>(static_cast<QWidget *>(watched)->window()))
            painted = true;
        return false;
    }
};

AppModel *buildModel(const DataFolder &folder) {
    auto mainWindow = std::make_shared<MainWindowController>(ScreenTable::desktop());
    auto setupWindow = std::make_shared<SetupWindowController>(ScreenTable::desktop());
    AppServices services;
    services.mainWindow = mainWindow;
    services.setupWindow = setupWindow;
    services.appLanguage = QStringLiteral("en");
    auto *model = new AppModel(folder, std::move(services));
    mainWindow->setModel(model);
    setupWindow->setModel(model);
    return model;
}

void adopt(AppModel &from, AppModel &to) {
    auto *old = dynamic_cast<MainWindowController *>(&from.mainWindow());
    auto *fresh = dynamic_cast<MainWindowController *>(&to.mainWindow());
    if (old && fresh)
        fresh->adopt(*old, &to);
}

// Milliseconds until `painted`, running the event loop; -1 when nothing was painted within a minute.
double untilPainted(PaintWatch &watch, const QElapsedTimer &timer) {
    while (!watch.painted && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return watch.painted ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

// A figure in ms, or why there is none.
QByteArray paintMs(double ms) {
    return ms < 0 ? QByteArrayLiteral("NOT MEASURED (nothing painted within 60 s)") : QByteArray::number(ms, 'f', 1) + " ms";
}

std::pair<double, long> memoryAndSwitches() {
    QFile f(QStringLiteral("/proc/self/status"));
    double rss = 0;
    long switches = 0;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
            else if (line.startsWith("voluntary_ctxt_switches:"))
                switches += line.mid(24).trimmed().toLong();
        }
    }
    return {rss, switches};
}

// One data root with the settings of a set-up user.
struct Root {
    QTemporaryDir dir;
    explicit Root() {
        qputenv("DODUVADIV_DATA_DIR", QFile::encodeName(dir.path() + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
        Settings::setValue(QStringLiteral("setupComplete"), true);
        // Past the sign-in splash, as the program's runs below are.
        Settings::setValue(QStringLiteral("signInSplashSkipped"), true);
    }
};

struct Paints {
    double first = 0;  // the window's first paint
    double listed = 0; // its first paint once the stored meetings are in (or that moment)
};

Paints firstPaint(PaintWatch &watch) {
    watch.painted = false;
    QElapsedTimer timer;
    timer.start();
    auto *host = new AppHost(buildModel, adopt);
    Paints out;
    out.first = untilPainted(watch, timer);
    while (!host->model()->isStarted() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double listed = double(timer.nsecsElapsed()) / 1e6;
    watch.painted = false;
    while (!watch.painted && timer.elapsed() < listed + 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    out.listed = out.first < 0 ? -1 : watch.painted ? double(timer.nsecsElapsed()) / 1e6 : std::max(out.first, listed);
    delete host;
    QCoreApplication::processEvents();
    return out;
}

// ---- the real program ---------------------------------------------------------

// Re-runs this program inside scripts/with-services with the calendar service
// on the test fixture; returns only inside it.
void enterServices(int argc, char **argv) {
    if (qgetenv("DODUVADIV_SERVICES").contains("calendar"))
        return;
    bench::rerunWithCalendar(argc, argv, QByteArrayLiteral(DODUVADIV_SOURCE_DIR "/tests/calendar/fixtures/eds"));
}

// The calendar's bus is a further private session bus, where nothing offers
// the Secret Service: the bus would try to start one of its own, and the
// program would wait 25 s on its main thread for each key it reads. A keyring
// of its own is started there (as scripts/with-services does on its bus).
// Returns an empty text, or why the program cannot be measured.
struct Keyring {
    QTemporaryDir home;
    qint64 pid = 0;
    ~Keyring() {
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
    }
};

QString keyringOnThisBus(Keyring &started) {
    const QTemporaryDir &home = started.home;
    auto owned = [] {
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                   QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                   QStringLiteral("string:org.freedesktop.secrets")});
        return ask.waitForFinished(10000) && ask.readAllStandardOutput().contains("boolean true");
    };
    if (owned())
        return {};
    QDir().mkpath(home.path() + QStringLiteral("/.local/share/keyrings"));
    QProcess keyring;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    keyring.setProcessEnvironment(env);
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--daemonize")});
    if (keyring.waitForStarted(10000)) {
        keyring.write("doduvadiv-bench");
        keyring.closeWriteChannel();
        keyring.waitForFinished(20000);
        for (const QByteArray &line : keyring.readAllStandardOutput().split('\n'))
            if (line.startsWith("GNOME_KEYRING_PID="))
                started.pid = line.mid(18).trimmed().toLongLong();
    }
    for (int i = 0; i < 50; ++i) {
        if (owned())
            return {};
        QThread::msleep(200);
    }
    return QStringLiteral("no Secret Service on the calendar's bus (gnome-keyring-daemon did not start there): the "
                          "program would wait on its main thread for a keyring that does not answer, so its figures "
                          "would measure the broken environment");
}

QString programPath() {
    const QString chosen = qEnvironmentVariable("DODUVADIV_BENCH_PROGRAM");
    return chosen.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/doduvadiv") : chosen;
}

// A private X server for the xcb runs, with a window manager on it as a
// desktop has (a window is mapped, and so first drawn, once the manager has
// framed it); ":N" or empty.
struct Xvfb {
    QProcess process;
    QString display;
    std::unique_ptr<test::WindowManager> wm;
    bool start() {
        process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        if (!process.waitForStarted(10000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && !process.canReadLine())
            process.waitForReadyRead(200);
        const QByteArray number = process.readLine().trimmed();
        if (number.isEmpty())
            return false;
        display = QStringLiteral(":") + QString::fromLatin1(number);
        // openbox takes the display from its environment.
        qputenv("DISPLAY", display.toLatin1());
        wm = std::make_unique<test::WindowManager>();
        if (!wm->start()) {
            std::printf("no window manager: openbox did not start on %s\n", qPrintable(display));
            return false;
        }
        return true;
    }
    ~Xvfb() {
        wm.reset();
        process.terminate();
        process.waitForFinished(5000);
    }
};

struct ThreadCount {
    QString name;
    long long switches = 0;
};

// Context switches (voluntary and not) of every thread of a process, by thread id.
QMap<QString, ThreadCount> threadSwitches(qint64 pid) {
    QMap<QString, ThreadCount> out;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        ThreadCount c;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                c.name = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                c.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        out.insert(tid, c);
    }
    return out;
}

// CPU milliseconds (user + system, all threads) and minor page faults of a process so far.
std::pair<double, long long> cpuAndFaults(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {-1, -1};
    const QByteArray text = stat.readAll();
    // After the command's closing parenthesis: state, ppid, ... minflt is the 8th field, utime the 12th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return {-1, -1};
    const double tick = double(sysconf(_SC_CLK_TCK));
    return {double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / tick, fields[7].toLongLong()};
}

// A figure of /proc/<pid>/status in MiB: "VmRSS" now, "VmHWM" its height so far.
double statusMiB(qint64 pid, const QByteArray &key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(key + ':'))
                return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double residentMiB(qint64 pid) { return statusMiB(pid, "VmRSS"); }

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

struct Launch {
    double firstWindowMs = -1;
    // The first flush after the model said its stored meetings were shown
    // (the window with the list as read), or that moment if nothing was
    // drawn again within a second.
    double listedWindowMs = -1;
    // The same after the records were read whole (the list shows first from
    // a read that skips the transcripts' lines).
    double wholeWindowMs = -1;
    double firstWindowCpuMs = -1; // user + system time of all its threads by then
    double mainThreadCpuMs = -1;  // its main thread's, as it logged once the first frame was flushed
    long long firstWindowFaults = -1;
    double residentMiB = 0;
    double peakMiB = 0; // resident at its height, read at rest
    double wakeupsPerSecond = -1;
    QList<std::pair<QString, double>> threads; // the busiest, per second
    // With a call after the rest: resident memory at its height, and 60 s
    // after the call ended; why it could not be measured otherwise.
    double inCallMiB = -1;
    double afterCallMiB = -1;
    double callEndedMs = -1;   // when the program logged the call's end
    double speechLetGoMs = -1; // when it said it let the speech engine go
    QString callProblem;
};

// A meeting application's call on the private sound server, after the
// program's rest: the application records from the microphone (the call
// detector starts the call) while someone speaks on the call's sink for
// about 30 s, then it hangs up; the detector ends the call 20 s later.
// Resident memory is read 60 s after the program logged the call's end.
void callOnce(QProcess &program, const QString &data, const QElapsedTimer &clock, Launch &out) {
    const QString log = data + QStringLiteral("/events.log");
    auto logged = [&](const char *text) {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
    };
    auto until = [&](const char *text, int ms) {
        QElapsedTimer t;
        t.start();
        while (!logged(text) && t.elapsed() < ms && program.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        return logged(text);
    };
    const qint64 pid = program.processId();
    QTemporaryDir dir;
    const QString said = dir.path() + QStringLiteral("/said.wav");
    if (QProcess::execute(QStringLiteral("espeak-ng"),
                          {QStringLiteral("-v"), QStringLiteral("en"), QStringLiteral("-s"), QStringLiteral("130"),
                           QStringLiteral("-w"), said, QStringLiteral("--"),
                           QStringLiteral("We moved all the services to the new cluster last week, and the rollback "
                                          "plan is ready for Friday if the tests are still flaky on staging.")}) != 0) {
        out.callProblem = QStringLiteral("espeak-ng could not make the call's speech");
        return;
    }
    QProcess meetingApp;
    meetingApp.start(QStringLiteral("parecord"), {QStringLiteral("--client-name=ZOOM VoiceEngine"),
                                                  QStringLiteral("--file-format=wav"), dir.path() + QStringLiteral("/call.wav")});
    if (!meetingApp.waitForStarted(10000)) {
        out.callProblem = QStringLiteral("parecord did not start");
        return;
    }
    if (!until("capture started for ", 60000)) {
        out.callProblem = QStringLiteral("the program did not start listening to the call within 60 s");
        meetingApp.kill();
        meetingApp.waitForFinished(5000);
        return;
    }
    QElapsedTimer speaking;
    speaking.start();
    while (speaking.elapsed() < 30000) {
        QProcess::execute(QStringLiteral("paplay"), {QStringLiteral("--device=speakers"), said});
        out.inCallMiB = std::max(out.inCallMiB, residentMiB(pid));
    }
    meetingApp.terminate();
    meetingApp.waitForFinished(5000);
    if (!until("session stopped: ", 90000)) {
        out.callProblem = QStringLiteral("the program did not end the call within 90 s of the hang-up");
        return;
    }
    out.callEndedMs = double(clock.nsecsElapsed()) / 1e6;
    pump(60000);
    out.afterCallMiB = residentMiB(pid);
}

// One launch of the program on `data` (a folder it may change); with `idle`
// it then waits for start-up to settle and counts 60 s of rest. `command`
// (a program and its arguments) is launched instead where given, up to its
// first frame.
Launch launchProgram(const QString &data, const QString &display, bool idle, bool call = false,
                     const QStringList &command = {}) {
    Launch out;
    QTemporaryDir config;
    QDir().mkpath(config.path() + QStringLiteral("/Doduvadiv"));
    QFile settings(config.path() + QStringLiteral("/Doduvadiv/Doduvadiv.conf"));
    if (settings.open(QIODevice::WriteOnly))
        // Set up, with an OpenAI-compatible provider on a closed local port:
        // the calendar is read as for any user with a provider, and nothing leaves.
        // Past the sign-in splash ("Continue without signing in"), whose
        // 30 frames a second are its animation, not the program at rest.
        settings.write("[General]\nsetupComplete=true\nsignInSplashSkipped=true\naiProvider=openaiCompatible\n"
                       "compatibleBaseURL=http://127.0.0.1:9/v1\nmodel.fast.openaiCompatible=bench-fast\n"
                       "model.smart.openaiCompatible=bench-smart\n");
    settings.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DODUVADIV_DATA_DIR"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("DODUVADIV_KEYCHAIN_SERVICE"), QStringLiteral("doduvadiv-bench"));
    // The first flush of a window's contents is the moment it shows; the
    // model says when the stored meetings joined it.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting.info=true;doduvadiv.start.info=true;doduvadiv.speech.debug=true"));
    if (display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    }
    QProcess program;
    program.setProcessEnvironment(env);
    QByteArray err;
    QElapsedTimer clock;
    double listedMs = -1, wholeMs = -1;
    QObject::connect(&program, &QProcess::readyReadStandardError, [&] {
        err += program.readAllStandardError();
        // Only the marks are wanted, line by line.
        for (qsizetype end = err.indexOf('\n'); end >= 0; end = err.indexOf('\n')) {
            const QByteArray line = err.left(end);
            err.remove(0, end + 1);
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (line.contains("Flushing QRegion")) {
                if (out.firstWindowMs < 0) {
                    out.firstWindowMs = now;
                    std::tie(out.firstWindowCpuMs, out.firstWindowFaults) = cpuAndFaults(program.processId());
                }
                if (listedMs >= 0 && out.listedWindowMs < 0)
                    out.listedWindowMs = now;
                if (wholeMs >= 0 && out.wholeWindowMs < 0)
                    out.wholeWindowMs = now;
            } else if (const qsizetype at = line.indexOf("first frame: main thread CPU "); at >= 0) {
                out.mainThreadCpuMs = line.mid(at + 29).split(' ').first().toDouble();
            } else if (line.contains("speech engine let go")) {
                out.speechLetGoMs = now;
            } else if (line.contains("stored meetings listed")) {
                listedMs = now;
            } else if (line.contains("stored meetings shown")) {
                wholeMs = now;
                if (listedMs < 0)
                    listedMs = now;
            }
        }
    });
    clock.start();
    program.start(command.isEmpty() ? programPath() : command.first(), command.mid(1));
    auto waiting = [&] {
        if (out.firstWindowMs < 0)
            return true;
        // The main thread's figure follows the flush at its next turn.
        if (out.mainThreadCpuMs < 0 && clock.elapsed() < out.firstWindowMs + 3000)
            return true;
        if (!command.isEmpty())
            return false;
        // An older program says nothing of its list: its first window held it.
        if (listedMs < 0)
            return clock.elapsed() < out.firstWindowMs + 3000;
        if (out.listedWindowMs < 0 && clock.elapsed() < listedMs + 1000)
            return true;
        if (wholeMs < 0)
            return clock.elapsed() < listedMs + 10000;
        return out.wholeWindowMs < 0 && clock.elapsed() < wholeMs + 1000;
    };
    while (waiting() && clock.elapsed() < 60000 && program.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Nothing drawn again within a second: the window already showed it.
    if (out.firstWindowMs >= 0 && out.listedWindowMs < 0)
        out.listedWindowMs = std::max(out.firstWindowMs, listedMs);
    if (out.firstWindowMs >= 0 && wholeMs >= 0 && out.wholeWindowMs < 0)
        out.wholeWindowMs = std::max(out.firstWindowMs, wholeMs);
    if (idle && out.firstWindowMs >= 0) {
        pump(30000);
        const qint64 pid = program.processId();
        QMap<QString, ThreadCount> first = threadSwitches(pid);
        QMap<QString, ThreadCount> last = first;
        QElapsedTimer window;
        window.start();
        while (window.elapsed() < 60000) {
            pump(1000);
            const QMap<QString, ThreadCount> now = threadSwitches(pid);
            for (auto it = now.begin(); it != now.end(); ++it) {
                if (!first.contains(it.key()))
                    first.insert(it.key(), ThreadCount{it->name, 0}); // born in the window
                last[it.key()] = *it;
            }
        }
        const double seconds = double(window.elapsed()) / 1000.0;
        long long total = 0;
        for (auto it = last.begin(); it != last.end(); ++it) {
            const long long n = it->switches - first.value(it.key()).switches;
            total += n;
            if (n > 0)
                out.threads.append({it->name + QLatin1Char('/') + it.key(), double(n) / seconds});
        }
        std::sort(out.threads.begin(), out.threads.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        out.wakeupsPerSecond = double(total) / seconds;
        out.residentMiB = residentMiB(pid);
        out.peakMiB = statusMiB(pid, "VmHWM");
        if (call)
            callOnce(program, data, clock, out);
    }
    program.terminate();
    if (!program.waitForFinished(15000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    return out;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

QString loadNow() {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    return QStringLiteral("load %1 %2 %3").arg(load[0], 0, 'f', 1).arg(load[1], 0, 'f', 1).arg(load[2], 0, 'f', 1);
}

// Three launches on fresh copies of `source` (empty: a fresh empty folder);
// the last one rests and is counted.
// Memory at rest on a corpus against its meetings' JSON: after the first
// start on the folder, and after the start that follows it (the figure for
// every later day).
void printMemoryShares(const Launch &firstStart, const Launch &restarted, qint64 jsonBytes) {
    const double json = double(jsonBytes) / 1048576.0;
    auto share = [&](const char *what, const Launch &l) {
        const double mib = l.residentMiB;
        if (mib <= 0) {
            // No figure is no verdict: a start that never drew its window measured nothing.
            std::printf("  memory at rest, %-20s NOT MEASURED: %s\n", what,
                        l.firstWindowMs < 0 ? "the program drew no window within 60 s" : "its memory could not be read");
            return;
        }
        std::printf("  memory at rest, %-20s %7.1f MiB = %.2fx the meetings' %.1f MiB of JSON  (goal <= 1.2x: %s);"
                    " at its height %.1f MiB\n",
                    what, mib, mib / json, json, bench::met(mib > 0 && mib <= 1.2 * json), l.peakMiB);
    };
    share("after a restart:", restarted);
    share("after a first start:", firstStart);
}

// A call on an empty folder: memory at rest before it, at its height, and
// 60 s after it ended. Later than the figures above, with more memory free
// on the machine: 78.0-79.6 MiB (1.11-1.14x; the program of the 1.00x then
// 1.11x and 1.31x): some 5 MiB of the growth were the speech module's code
// and its libraries' (file pages, which a kernel short of memory takes
// back: likely why they were not counted then), the rest heaps, espeak-ng's
// data and the panel's window buffer. With the module's code pages dropped
// as the engine is let go (load 28-40, four runs): 73.7-76.1 MiB
// (1.05-1.09x).
void measureCall(const char *platform, const QString &display) {
    QTemporaryDir data;
    const Launch l = launchProgram(data.path(), display, true, true);
    std::printf("program, %s, a call on an empty folder (%s):\n", platform, qPrintable(loadNow()));
    if (!l.callProblem.isEmpty() || l.afterCallMiB <= 0) {
        std::printf("  60 s after a call ended: NOT MEASURED: %s\n",
                    qPrintable(l.callProblem.isEmpty() ? QStringLiteral("the program did not come to rest") : l.callProblem));
        std::fflush(stdout);
        return;
    }
    std::printf("  memory at rest before the call: %8.1f MiB\n", l.residentMiB);
    std::printf("  in the call, at its height:     %8.1f MiB\n", l.inCallMiB);
    std::printf("  60 s after the call ended:      %8.1f MiB = %.2fx the rest before it  (goal <= 1.1x: %s)\n",
                l.afterCallMiB, l.afterCallMiB / l.residentMiB, bench::met(l.afterCallMiB <= 1.1 * l.residentMiB));
    if (l.speechLetGoMs > l.callEndedMs)
        std::printf("    the speech engine let go %.1f s after the call ended\n", (l.speechLetGoMs - l.callEndedMs) / 1000.0);
    else
        std::printf("    the speech engine was still held 60 s after the call ended\n");
    std::fflush(stdout);
}

// Three launches' figure: the first, as a user meets it, and the median.
QByteArray threeRuns(const QList<double> &runs, const char *unit = "ms") {
    return QStringLiteral("%1 %2 first launch; median %3 of %4, %5, %6")
        .arg(runs[0], 8, 'f', 1)
        .arg(QLatin1String(unit))
        .arg(median(runs), 0, 'f', 1)
        .arg(runs[0], 0, 'f', 0)
        .arg(runs[1], 0, 'f', 0)
        .arg(runs[2], 0, 'f', 0)
        .toUtf8();
}

constexpr double firstWindowGoalMs = 250;
constexpr double mainThreadGoalMs = 100;

// The main thread's CPU time by the first frame, with its goal.
void printMainThread(const QList<double> &cpu) {
    std::printf("  main thread by then: %s CPU  (goal <= %.0f ms every launch: %s)\n", threeRuns(cpu).constData(), mainThreadGoalMs,
                bench::met(cpu[0] >= 0 && *std::max_element(cpu.begin(), cpu.end()) <= mainThreadGoalMs));
}

// On a corpus (`jsonBytes` its meetings' files) the last folder is started
// once more and rests again: memory after a restart beside memory after the
// first start on a folder, each against the meetings' JSON.
void measureProgram(const char *platform, const QString &display, const char *corpus, const QString &source,
                    double storeMs, bool rest = true, qint64 jsonBytes = 0) {
    QList<double> firsts, listed, whole, cpus, faults, mainThread;
    Launch rested;
    std::unique_ptr<QTemporaryDir> last;
    for (int run = 0; run < 3; ++run) {
        last = std::make_unique<QTemporaryDir>();
        QTemporaryDir &data = *last;
        if (!source.isEmpty()) {
            QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), source + QStringLiteral("/."), data.path()});
            // On disk before the launch, as a user's folder is: not written
            // back while the program reads it.
            QProcess::execute(QStringLiteral("sync"), {});
        }
        const Launch l = launchProgram(data.path(), display, rest && run == 2);
        firsts.append(l.firstWindowMs);
        listed.append(l.listedWindowMs);
        whole.append(l.wholeWindowMs);
        cpus.append(l.firstWindowCpuMs);
        faults.append(double(l.firstWindowFaults));
        mainThread.append(l.mainThreadCpuMs);
        if (run == 2)
            rested = l;
    }
    // The headline is the first launch, as a user meets it; the median beside it.
    const double first = firsts[0];
    std::printf("program, %s, %s (%s):\n", platform, corpus, qPrintable(loadNow()));
    std::printf("  first window:        %s", threeRuns(firsts).constData());
    if (source.isEmpty())
        std::printf("  (goal <= %.0f ms: %s)\n", firstWindowGoalMs, bench::met(first >= 0 && first <= firstWindowGoalMs));
    else
        std::printf("  (%.2fx the store load of %.1f ms in the bench's process)\n", first / storeMs, storeMs);
    // The window as it is once the stored meetings are in its lists.
    std::printf("  with its meetings:   %s", threeRuns(listed).constData());
    if (source.isEmpty())
        std::printf("\n");
    else
        std::printf("  (%.2fx the store load; worst %.2fx; goal <= 1.3x every run: %s)\n", listed[0] / storeMs,
                    *std::max_element(listed.begin(), listed.end()) / storeMs,
                    bench::met(*std::max_element(listed.begin(), listed.end()) <= 1.3 * storeMs));
    if (!source.isEmpty())
        std::printf("  records whole:       %s  (%.2fx the store load)\n", threeRuns(whole).constData(), whole[0] / storeMs);
    std::printf("    by then:           %8.0f ms CPU, %.0f page faults (median of 3)\n", median(cpus), median(faults));
    printMainThread(mainThread);
    if (!rest) {
        std::fflush(stdout);
        return;
    }
    if (source.isEmpty()) {
        std::printf("  memory at rest:      %8.1f MiB", rested.residentMiB);
        std::printf("  (goal < 100 MB: %s)", bench::met(rested.residentMiB * 1.048576 < 100));
    } else {
        printMemoryShares(rested, launchProgram(last->path(), display, true), jsonBytes);
        std::printf("  (the wake-ups below are the first start's)");
    }
    std::printf("\n  wake-ups, all threads: %6.2f /s over 60 s  (goal <= 0.5 /s: %s)\n", rested.wakeupsPerSecond,
                bench::met(rested.wakeupsPerSecond >= 0 && rested.wakeupsPerSecond <= 0.5));
    for (int i = 0; i < std::min<qsizetype>(4, rested.threads.size()); ++i)
        std::printf("      %-28s %6.2f /s\n", qPrintable(rested.threads[i].first), rested.threads[i].second);
    std::fflush(stdout);
}

// The reference, built beside this bench.
QStringList smallestWindowCommand() {
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/app_shell_smallest_window")};
}

// The first window on an empty folder under a load of twice the cores (3
// launches), beside the smallest Qt Widgets window quiet and under the same load.
void measureUnderLoad(const char *platform, const QString &display) {
    auto launches = [&](const QStringList &command, QList<double> &window, QList<double> &mainThread) {
        for (int run = 0; run < 3; ++run) {
            QTemporaryDir data;
            const Launch l = launchProgram(data.path(), display, false, false, command);
            window.append(l.firstWindowMs);
            mainThread.append(l.mainThreadCpuMs);
        }
    };
    QList<double> quietReference, quietReferenceCpu, loaded, loadedCpu, loadedReference, loadedReferenceCpu;
    launches(smallestWindowCommand(), quietReference, quietReferenceCpu);
    int processes = 0, cores = 0;
    double already = 0;
    {
        bench::BusyLoad load;
        processes = load.processes();
        cores = load.cores();
        already = load.already();
        launches({}, loaded, loadedCpu);
        launches(smallestWindowCommand(), loadedReference, loadedReferenceCpu);
    }
    // Where more than twice the cores already ran, the load was that, not 2x.
    std::printf("program, %s, empty folder, at a load of %.1fx its %d cores: %d busy processes beside about %.1f already "
                "running there (%s):\n",
                platform, (processes + already) / std::max(cores, 1), cores, processes, already, qPrintable(loadNow()));
    std::printf("  first window:        %s  (goal <= %.0f ms at a load of 2x the cores: %s)\n", threeRuns(loaded).constData(),
                firstWindowGoalMs, bench::met(loaded[0] >= 0 && loaded[0] <= firstWindowGoalMs));
    printMainThread(loadedCpu);
    std::printf("  the smallest Qt Widgets window, under the load: %s (main thread %.1f ms CPU)\n",
                threeRuns(loadedReference).constData(), loadedReferenceCpu[0]);
    std::printf("  the smallest Qt Widgets window, quiet:          %s (main thread %.1f ms CPU)\n",
                threeRuns(quietReference).constData(), quietReferenceCpu[0]);
    std::fflush(stdout);
}

} // namespace

// --first-window: the real program's first window on an empty folder, nothing more.
// Stops the run with its reason where the program's environment is broken.
bool environmentReady(Keyring &keyring) {
    const QString problem = keyringOnThisBus(keyring);
    if (problem.isEmpty())
        return true;
    std::printf("the program: NOT MEASURED: %s\n", qPrintable(problem));
    std::fflush(stdout);
    return false;
}

int firstWindowOnly() {
    Keyring keyring;
    if (!environmentReady(keyring))
        return 1;
    std::printf("the program: %s\n", qPrintable(programPath()));
    measureProgram("offscreen", QString(), "empty folder", QString(), 0, false);
    measureUnderLoad("offscreen", QString());
    Xvfb x;
    if (!x.start()) {
        std::printf("program under Xvfb: skipped (Xvfb did not start)\n");
        return 1;
    }
    measureProgram("Xvfb", x.display, "empty folder", QString(), 0, false);
    measureUnderLoad("Xvfb", x.display);
    return 0;
}

// --with-meetings: the same on the 1,500-meeting corpus, beside a store load
// in this process (the page cache warm for both).
int meetingsWindowOnly() {
    Keyring keyring;
    if (!environmentReady(keyring))
        return 1;
    QTemporaryDir corpus;
    bench::writeCorpus(corpus.path() + QStringLiteral("/meetings"));
    QElapsedTimer storeTimer;
    storeTimer.start();
    const std::size_t loaded = MeetingStore(corpus.path() + QStringLiteral("/meetings")).all().size();
    const double storeMs = double(storeTimer.nsecsElapsed()) / 1e6;
    std::printf("the program: %s; MeetingStore::all(), %zu meetings: %.1f ms\n", qPrintable(programPath()), loaded,
                storeMs);
    measureProgram("offscreen", QString(), "1,500 meetings", corpus.path(), storeMs, false);
    Xvfb x;
    if (!x.start()) {
        std::printf("program under Xvfb: skipped (Xvfb did not start)\n");
        return 1;
    }
    measureProgram("Xvfb", x.display, "1,500 meetings", corpus.path(), storeMs, false);
    return 0;
}

// --memory: the memory goals alone, under Xvfb: 60 s after a call, and at
// rest on the 1,500-meeting corpus after a first start and after a restart;
// --after-call: the call alone; --at-rest: the corpus alone.
int memoryOnly() {
    Keyring keyring;
    if (!environmentReady(keyring))
        return 1;
    std::printf("the program: %s\n", qPrintable(programPath()));
    Xvfb x;
    if (!x.start()) {
        std::printf("program under Xvfb: skipped (Xvfb did not start)\n");
        return 1;
    }
    if (!QCoreApplication::arguments().contains(QStringLiteral("--at-rest")))
        measureCall("Xvfb", x.display);
    if (QCoreApplication::arguments().contains(QStringLiteral("--after-call")))
        return 0;
    QTemporaryDir corpus;
    const bench::CorpusStats stats = bench::writeCorpus(corpus.path() + QStringLiteral("/meetings"));
    QTemporaryDir data;
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), corpus.path() + QStringLiteral("/."), data.path()});
    QProcess::execute(QStringLiteral("sync"), {});
    const Launch firstStart = launchProgram(data.path(), x.display, true);
    const Launch restarted = launchProgram(data.path(), x.display, true);
    std::printf("program, Xvfb, %d meetings (%s):\n", stats.meetings, qPrintable(loadNow()));
    printMemoryShares(firstStart, restarted, stats.bytes);
    std::fflush(stdout);
    return 0;
}

int main(int argc, char **argv) {
    enterServices(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--first-window")))
        return firstWindowOnly();
    if (app.arguments().contains(QStringLiteral("--with-meetings")))
        return meetingsWindowOnly();
    if (app.arguments().contains(QStringLiteral("--memory")) || app.arguments().contains(QStringLiteral("--after-call")) ||
        app.arguments().contains(QStringLiteral("--at-rest")))
        return memoryOnly();
    PaintWatch watch;
    app.installEventFilter(&watch);

    // Empty folder: first paint, then 30 s idle (before anything big was loaded in this process).
    double emptyPaint = 0;
    std::pair<double, long> before, after;
    {
        Root root;
        emptyPaint = firstPaint(watch).first;
        auto *idleHost = new AppHost(buildModel, adopt);
        watch.painted = false;
        QElapsedTimer idleOpen;
        idleOpen.start();
        untilPainted(watch, idleOpen);
        before = memoryAndSwitches();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 30000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 1000);
        after = memoryAndSwitches();
        delete idleHost;
    }
    const double wakeups = double(after.second - before.second) / 30.0;

    // 1,500 meetings: the store alone, then the shell on the same files.
    Root big;
    const QString meetings = AppPaths::rootDirectory() + QStringLiteral("/meetings");
    std::printf("writing the corpus...\n");
    bench::writeCorpus(meetings);
    QElapsedTimer storeTimer;
    storeTimer.start();
    const std::size_t loaded = MeetingStore(meetings).all().size();
    const double storeMs = double(storeTimer.nsecsElapsed()) / 1e6;
    const Paints bigPaint = firstPaint(watch);

    // Switch from the big workspace to a 10-meeting one, the window open.
    const QString small = QStringLiteral("00000000000000aa");
    bench::CorpusOptions ten;
    ten.meetings = 10;
    bench::writeCorpus(AppPaths::rootDirectory() + QStringLiteral("/workspaces/") + small + QStringLiteral("/meetings"),
                       ten);
    auto *host = new AppHost(buildModel, adopt);
    watch.painted = false;
    QElapsedTimer open;
    open.start();
    untilPainted(watch, open);
    // The small workspace's own settings: set up, so its window shows at once.
    watch.painted = false;
    QElapsedTimer switchTimer;
    switchTimer.start();
    host->switchTo(small);
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("signInSplashSkipped"), true);
    const double switchMs = untilPainted(watch, switchTimer);
    delete host;
    QCoreApplication::processEvents();

    const double paintGoal = 1.3 * storeMs + 150;
    std::printf("first paint, empty folder:        %s\n", paintMs(emptyPaint).constData());
    std::printf("MeetingStore::all(), %zu meetings: %8.1f ms\n", loaded, storeMs);
    std::printf("first paint, 1,500 meetings:      %s; with the meetings in its lists %s  (goal <= %.1f ms: %s)\n",
                paintMs(bigPaint.first).constData(), paintMs(bigPaint.listed).constData(), paintGoal,
                bench::met(bigPaint.listed >= 0 && bigPaint.listed <= paintGoal));
    std::printf("switch into the 10-meeting workspace: %s  (goal < 300 ms: %s)\n", paintMs(switchMs).constData(),
                bench::met(switchMs >= 0 && switchMs < 300));
    std::printf("idle RSS after 30 s, empty folder: %7.1f MB  (goal < 100 MB: %s)\n", after.first,
                bench::met(after.first < 100));
    std::printf("idle wake-ups:                     %7.2f /s  (goal <= 0.5 /s: %s)\n", wakeups,
                bench::met(wakeups <= 0.5));
    std::fflush(stdout);

    // The real program, on a copy of a corpus of its own (the in-process runs changed theirs).
    Keyring keyring;
    if (!environmentReady(keyring))
        return 1;
    std::printf("the program: %s\n", qPrintable(programPath()));
    QTemporaryDir corpus;
    const qint64 jsonBytes = bench::writeCorpus(corpus.path() + QStringLiteral("/meetings")).bytes;
    measureProgram("offscreen", QString(), "empty folder", QString(), storeMs);
    measureUnderLoad("offscreen", QString());
    measureProgram("offscreen", QString(), "1,500 meetings", corpus.path(), storeMs, true, jsonBytes);
    Xvfb x;
    if (!x.start()) {
        std::printf("program under Xvfb: skipped (Xvfb did not start)\n");
        return 1;
    }
    measureProgram("Xvfb", x.display, "empty folder", QString(), storeMs);
    measureUnderLoad("Xvfb", x.display);
    measureProgram("Xvfb", x.display, "1,500 meetings", corpus.path(), storeMs, true, jsonBytes);
    measureCall("Xvfb", x.display);
    return 0;
}
