// The desktop shell, offscreen: from creating the app host to the main
// window's first paint on an empty data folder and on 1,500 meetings (beside
// MeetingStore::all() alone on the same files); a workspace switch from the
// 1,500-meeting workspace to a 10-meeting one; resident memory and wake-ups
// after 30 s idle on the empty folder.
//
// Goals: first paint <= 1.3x the store load + 150 ms; the switch into the
// small workspace < 300 ms; idle RSS on an empty folder < 100 MB; no more
// wake-ups than the 2 s call-detector poll (0.5 per second).

#include "corpus.h"

#include "window/MainWindow.h"
#include "window/MainWindowController.h"
#include "window/SetupWindowController.h"

#include "model/workspace/AppHost.h"
#include "model/AppModel.h"

#include "base/AppPaths.h"
#include "base/Settings.h"
#include "records/MeetingStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {

// The first paint of any main window after it was armed.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && qobject_cast<MainWindow *>(watched))
            painted = true;
        return false;
    }
};

AppModel *buildModel(const DataFolder &folder) {
    auto mainWindow = std::make_shared<MainWindowController>();
    auto setupWindow = std::make_shared<SetupWindowController>();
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

// Milliseconds until `painted`, running the event loop.
double untilPainted(PaintWatch &watch, const QElapsedTimer &timer) {
    while (!watch.painted && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(timer.nsecsElapsed()) / 1e6;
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
    }
};

double firstPaint(PaintWatch &watch) {
    watch.painted = false;
    QElapsedTimer timer;
    timer.start();
    auto *host = new AppHost(buildModel, adopt);
    const double ms = untilPainted(watch, timer);
    delete host;
    QCoreApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PaintWatch watch;
    app.installEventFilter(&watch);

    // Empty folder: first paint, then 30 s idle (before anything big was loaded in this process).
    double emptyPaint = 0;
    std::pair<double, long> before, after;
    {
        Root root;
        emptyPaint = firstPaint(watch);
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
    const double bigPaint = firstPaint(watch);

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
    const double switchMs = untilPainted(watch, switchTimer);
    delete host;
    QCoreApplication::processEvents();

    const double paintGoal = 1.3 * storeMs + 150;
    std::printf("first paint, empty folder:        %8.1f ms\n", emptyPaint);
    std::printf("MeetingStore::all(), %zu meetings: %8.1f ms\n", loaded, storeMs);
    std::printf("first paint, 1,500 meetings:      %8.1f ms  (goal <= %.1f ms: %s)\n", bigPaint, paintGoal,
                bigPaint <= paintGoal ? "met" : "missed");
    std::printf("switch into the 10-meeting workspace: %6.1f ms  (goal < 300 ms: %s)\n", switchMs,
                switchMs < 300 ? "met" : "missed");
    std::printf("idle RSS after 30 s, empty folder: %7.1f MB  (goal < 100 MB: %s)\n", after.first,
                after.first < 100 ? "met" : "missed");
    std::printf("idle wake-ups:                     %7.2f /s  (goal <= 0.5 /s: %s)\n", wakeups,
                wakeups <= 0.5 ? "met" : "missed");
    return 0;
}
