// The in-call panel on the app model (offscreen): 200 streamed answer updates
// applied through the model's event path to a shown panel holding 10, then 200
// hint cards, each update painted; the median per update for both and their
// ratio (goal: ratio <= 1.5, under 4 ms at 200 cards). Then the process CPU
// per second while the pill animates in each style (goal < 2 % of a core) and
// the frames drawn while idle (goal 0), and the first show of the panel with
// 200 hints and 30 answers (goal < 100 ms).
//
// Last runs (8 cores shared with four builders, load 16-19, two runs): an answer
// update 3.0-3.5 ms with 10 cards, 4.0-4.1 ms with 200 (ratio 1.17-1.32; before
// the header and live-chat symbols were set only on change, 7.6 ms: each update
// relaid out the whole panel); idle pill 0 frames.
//
// First show (wall time to the first paint, which the window does when the
// platform exposes it; the CPU time beside it is this process's own share).
// Its rise to 103-130 ms was the load, not the card list's spring: at load 16-19,
// the tree before the spring and the tree with it took the same 50-120 ms of CPU
// (5 shows each, interleaved), the wall time 1.5-3 x that; a first show animates
// nothing. The cost was 40 cards built, measured and laid out, each card's
// symbols drawn from SVG again (a quarter of it), and a durable settings write
// of the unmoved pill's frame as it hid. Now symbols are drawn once per look,
// an unchanged frame is not written, and a new panel is painted with the 12
// cards it has room for, the rest of the page built right after. This
// session (load 7-11, whole runs): 14-51 ms, 15-35 ms of CPU, the whole first
// page built at 22-65 ms; the tree before, 44-56 ms, 47-61 ms of CPU. With
// BENCH_FIRST_SHOW_ONLY (cold fonts, load ~11-17) the first of five shows took
// 77-98 ms of CPU, the tree before 177-283 ms.
//
// Pill (last runs) at 23 frames/s: tide 1.3-1.4 % of a core, its drawing alone 19-33 us a frame (it was 2.3-3.0 %
// and 0.75-0.9 ms: Qt's raster engine hands each antialiased polygon fill to its
// thread pool, and the wake-ups cost more than the drawing; the resting wave is
// now one picture slid sideways), waterline 1.1-1.6 %, edge 1.7-2.0 %, ticker
// 1.6-1.7 %, halo 1.0-1.3 %, surface 1.4-1.6 %.
#include "instant_runner.h"
#include "timing.h"
#include "panel/CardStack.h"
#include "panel/HintPanelController.h"
#include "panel/HintPanelView.h"
#include "panel/PillGlyph.h"
#include "panel/PillView.h"

#include "model/AppModel.h"
#include "started.h"
#include "base/AppPaths.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "hints/HintEvent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {
using bench::InstantRunner;

Hint hint(int n) {
    Hint h;
    h.id = JSON::newUUID();
    h.term = QStringLiteral("Term %1").arg(n);
    h.explanation = QStringLiteral("What term %1 means in this team, in one plain sentence.").arg(n);
    h.unfamiliarity = 50 + n % 50;
    h.reason = QStringLiteral("rare");
    return h;
}

SuggestedAnswer answer(int n) {
    return SuggestedAnswer(JSON::newUUID(), QStringLiteral("Question %1 for you?").arg(n), QString(), {}, {},
                           SuggestedAnswer::Status::Drafting, n);
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Notes the first paint of a widget.
struct PaintWatch : QObject {
    bool painted = false;
    explicit PaintWatch(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Session {
    std::shared_ptr<HintPanelController> controller = std::make_shared<HintPanelController>();
    std::unique_ptr<AppModel> model;
    Session() {
        AppServices services;
        services.panel = controller;
        services.runnerOverride = [](Purpose) -> LLMRunnerPtr { return std::make_shared<InstantRunner>(); };
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
        bench::waitForStart(*model);
        controller->setModel(model.get());
    }
    ~Session() {
        model->retire();
        controller.reset();
        model.reset();
    }
    void begin() { model->live()->begin(QStringLiteral("replay"), false, false); }
    void apply(const HintEvent &e) { model->live()->apply(e); }
};

// Lets the card list's spring come to rest: an answer streams for seconds, its
// arrival's slide for well under one.
void settle(Session &s) {
    while (s.controller->panelView()->cardStack()->isAnimating())
        wait(20);
    QApplication::processEvents();
}

// 200 updates of one streaming answer, each painted; milliseconds per update.
double streamedUpdates(Session &s) {
    QWidget *panel = s.controller->panelWindow();
    SuggestedAnswer a = answer(0);
    s.apply(HintEvent::makeAnswer(a));
    settle(s);
    panel->repaint();
    std::vector<double> times;
    QString opener;
    for (int i = 0; i < 200; ++i) {
        opener += QStringLiteral("word ");
        a.opener = opener;
        if (i % 40 == 39)
            a.points.append(QStringLiteral("Point %1").arg(i));
        QElapsedTimer t;
        t.start();
        s.apply(HintEvent::makeAnswerUpdated(a));
        QApplication::sendPostedEvents(); // layouts, then the paint of what changed
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(times);
}
} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    Settings::setValue(QStringLiteral("researchTermsAhead"), false);

    // For profiling the first show alone: BENCH_FIRST_SHOW_ONLY=1 skips the other
    // parts (the first show is then also the process's first use of its fonts), and
    // BENCH_FIRST_SHOWS=n shows n fresh panels one after the other.
    const bool firstShowOnly = qEnvironmentVariableIsSet("BENCH_FIRST_SHOW_ONLY");

    // Streamed answer updates with 10, then 200 hint cards.
    double small = 0, large = 0;
    for (const int cards : {10, 200}) {
        if (firstShowOnly)
            break;
        Session s;
        HintPanelController::setMinimized(false);
        s.begin();
        for (int i = 0; i < cards; ++i)
            s.apply(HintEvent::makeHint(hint(i)));
        settle(s);
        (cards == 10 ? small : large) = streamedUpdates(s);
    }
    if (!firstShowOnly)
        std::printf("answer update, painted: %.3f ms with 10 cards, %.3f ms with 200 cards; ratio %.2f "
                    "(goal: <= 1.5 and < 4 ms at 200): %s\n",
                    small, large, large / small, bench::met(large <= 1.5 * small && large < 4));

    // First show with 200 hints and 30 answers.
    const int shows = std::max(1, qEnvironmentVariableIntValue("BENCH_FIRST_SHOWS"));
    for (int show = 0; show < shows; ++show) {
        Session s;
        HintPanelController::setMinimized(true);
        s.begin(); // the pill stands in while minimized
        for (int i = 0; i < 200; ++i)
            s.apply(HintEvent::makeHint(hint(i)));
        for (int i = 0; i < 30; ++i)
            s.apply(HintEvent::makeAnswer(answer(i)));
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const double cpu = cpuSeconds();
        s.controller->restore();
        const double restored = double(t.nsecsElapsed()) / 1e6;
        QApplication::sendPostedEvents();
        const double laidOut = double(t.nsecsElapsed()) / 1e6;
        // The window paints when the platform exposes it: a window-system event, not a posted one.
        PaintWatch watch(s.controller->panelView());
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double painted = double(t.nsecsElapsed()) / 1e6;
        const double cpuToPaint = cpuSeconds() - cpu;
        // The cards below the fold follow the first paint.
        while (s.controller->panelView()->cardOrder().size() < HintPanelView::pageSize)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double paged = double(t.nsecsElapsed()) / 1e6;
        // Wall time is the figure; the CPU time shows how much of it was this process's
        // own work on a loaded machine.
        std::printf("first show with 200 hints and 30 answers: %.1f ms (goal: < 100 ms): %s; %.1f ms of CPU; "
                    "built and shown %.1f ms, laid out %.1f ms, painted %.1f ms; whole first page built at %.1f ms\n",
                    painted, bench::met(painted < 100), cpuToPaint * 1e3, restored, laidOut - restored, painted - laidOut,
                    paged);
    }
    if (firstShowOnly)
        return 0;

    // One frame of each style's drawing alone, into a picture of the pill's size.
    for (PillStyle style : PillStyles::all()) {
        PillGlyph g;
        g.style = style;
        g.active = true;
        g.talking = true;
        g.hints = 12;
        g.lastHint = hint(1);
        g.time = 8.2e8; // seconds since 2001, as the live pill has them
        const QSize size = PillStyles::size(style);
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        const QPalette palette = QApplication::palette();
        const double cpu = cpuSeconds();
        const int frames = 1000;
        for (int i = 0; i < frames; ++i) {
            frame.fill(Qt::transparent);
            QPainter p(&frame);
            g.time += 1.0 / 24;
            g.paint(p, QRectF(QPointF(0, 0), QSizeF(size)), palette);
        }
        std::printf("pill %-9s drawing alone: %.0f us of CPU a frame\n", qPrintable(PillStyles::rawValue(style)),
                    (cpuSeconds() - cpu) * 1e6 / frames);
    }

    // The pill: CPU while it animates, frames while idle.
    {
        Session s;
        s.controller->minimize();
        PillView *pill = s.controller->pillView();
        wait(300); // the first paint of the pill
        int before = pill->framesDrawn();
        wait(2000);
        const int idleFrames = pill->framesDrawn() - before;
        std::printf("pill idle: %d frames in 2 s (goal: 0): %s\n", idleFrames, bench::met(idleFrames == 0));
        s.begin();
        for (int i = 0; i < 12; ++i)
            s.apply(HintEvent::makeHint(hint(i)));
        wait(1000); // the meeting's own start-up work is not the pill's
        for (PillStyle style : PillStyles::all()) {
            PillStyles::store(style);
            s.controller->restyle();
            wait(200);
            before = pill->framesDrawn();
            const double cpu = cpuSeconds();
            QElapsedTimer wall;
            wall.start();
            wait(3000);
            const double seconds = double(wall.nsecsElapsed()) / 1e9;
            const double share = 100.0 * (cpuSeconds() - cpu) / seconds;
            const double rate = (pill->framesDrawn() - before) / seconds;
            std::printf("pill %-9s animating: %.2f %% of a core, %.1f frames/s (goal: < 2 %%, <= 24 frames/s): %s\n",
                        qPrintable(PillStyles::rawValue(style)), share, rate, bench::met(share < 2 && rate <= 24));
        }
    }
    return 0;
}
