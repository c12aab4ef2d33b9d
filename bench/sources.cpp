// Sources and MCP servers (offscreen):
// (a) LogoKey::name over 1,000 names beside a QHash look-up of the same names
//     (goal: under 2 us a name);
// (b) the MCP servers screen's first paint with 150 servers and the whole
//     catalog, one check result to its row repainted, and one search keystroke
//     to the painted result (goal: a result or a keystroke to paint <= 16 ms);
// (c) checkServers over 12 "everything" stdio servers beside the slowest single
//     check, with the peak of node children and this process's peak RSS
//     (goal: all 12 within 2 x the slowest single check).
//
// First run (8 cores, the whole test suite running beside it): (a) 0.94 us a
// name, a QHash look-up 0.01 us; (b) first paint 1.6 s, a check result to its
// row painted 4.5 ms, a keystroke to paint 8.5 ms; (c) 11.2 s for 12 servers,
// slowest single 4.1 s (ratio 2.7: twelve node processes starting at once on a
// loaded machine), 12 children at the peak, 65 MB peak RSS.
#include "screens/sources/MCPSourcesView.h"
#include "screens/sources/ServerRow.h"

#include "model/AppModel.h"
#include "started.h"
#include "timing.h"
#include "base/AppPaths.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "mcp/BrandLogos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {

QString peers() { return QStringLiteral(DODUVADIV_PEERS_DIR); }

// Notes paints of a widget.
struct PaintWatch : QObject {
    int paints = 0;
    explicit PaintWatch(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double untilPainted(PaintWatch &watch, QElapsedTimer &clock) {
    const int before = watch.paints;
    while (watch.paints == before && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return clock.nsecsElapsed() / 1e6;
}

// Node processes among this process's children, from each thread's list of
// its children rather than a walk of all of /proc.
int nodeChildren() {
    int count = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            if (pid.trimmed().isEmpty())
                continue;
            QFile comm(QStringLiteral("/proc/") + QString::fromLatin1(pid.trimmed()) + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "node")
                ++count;
        }
    }
    return count;
}

long peakRSSkB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// CPU ms of this process, or of its children ended and reaped.
double cpuMs(int who) {
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Closes every pooled server and waits until their processes are reaped.
void closeAll() {
    doduvadiv::waitFor(MCPPool::shared()->closeAll());
    QElapsedTimer t;
    t.start();
    while (nodeChildren() > 0 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void logoKeys() {
    QStringList names;
    const QStringList bases{"claude.ai Google Drive", "Slack MCP Server", "plugin:engineering:linear", "Weather",
                            "Amazon Web Services (AWS)", "Company wiki", "mcp.notion.com", "LM Studio"};
    for (int n = 0; n < 1000; ++n)
        names << bases[n % bases.size()] + QStringLiteral(" %1").arg(n);
    QHash<QString, int> table;
    for (const QString &name : names)
        table.insert(name, 1);
    BrandLogos::all();
    int found = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 20; ++round)
        for (const QString &name : names)
            found += LogoKey::name(name) ? 1 : 0;
    const double keyUs = clock.nsecsElapsed() / 1e3 / (20.0 * names.size());
    clock.restart();
    for (int round = 0; round < 20; ++round)
        for (const QString &name : names)
            found += table.value(name);
    const double hashUs = clock.nsecsElapsed() / 1e3 / (20.0 * names.size());
    std::printf("(a) LogoKey::name %.3f us a name, QHash look-up %.3f us (goal < 2 us): %s [%d]\n", keyUs, hashUs,
                bench::met(keyUs < 2), found);
}

void screen() {
    AppServices services;
    auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
    bench::waitForStart(*model);
    QList<MCPServer> servers;
    for (int n = 0; n < 150; ++n) {
        MCPServer s;
        s.id = JSON::newUUID();
        s.name = QStringLiteral("Server %1").arg(n);
        s.transport = MCPServer::Transport::ofURL(QStringLiteral("http://127.0.0.1:1/mcp/%1").arg(n));
        s.status = n % 3 == 0 ? MCPServer::Status::Connected : MCPServer::Status::Failed;
        s.statusDetail = QStringLiteral("detail %1").arg(n);
        s.origins = {QStringLiteral("Custom")};
        servers << s;
    }
    model->servers()->setMCPServers(servers);
    QElapsedTimer clock;
    clock.start();
    // In a scroll area, as the sources screen shows it: the lists are as tall
    // as their rows, and 4000 pixels of them are on screen.
    QScrollArea page;
    page.setWidgetResizable(true);
    page.resize(900, 4000);
    auto *shown = new MCPSourcesView(*model, false);
    MCPSourcesView &view = *shown;
    page.setWidget(shown);
    PaintWatch whole(&view);
    page.show();
    const double first = untilPainted(whole, clock);
    // One check result: its own row, nothing else rebuilt.
    ServerRow *row = view.rows(false).value(0);
    PaintWatch rowPaint(row);
    QList<MCPServer> changed = model->servers()->mcpServers();
    changed[1].statusDetail = QStringLiteral("a new reason");
    clock.restart();
    model->servers()->setMCPServers(changed);
    const double result = untilPainted(rowPaint, clock);
    // One keystroke in the catalog's search.
    view.state()->setTab(MCPSourcesState::Tab::Add);
    QCoreApplication::processEvents();
    clock.restart();
    view.searchField()->setText(QStringLiteral("c"));
    const double keystroke = untilPainted(whole, clock);
    std::printf("(b) first paint with 150 servers and the catalog %.1f ms; one check result to its row painted %.2f ms; "
                "one search keystroke to paint %.2f ms (goal <= 16 ms): %s\n",
                first, result, keystroke, bench::met(result <= 16 && keystroke <= 16));
}

void checks() {
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedChannels);
    install.start(QStringLiteral("bash"), {QStringLiteral(DODUVADIV_SOURCE_DIR "/scripts/install-peers"), peers()});
    if (!install.waitForFinished(15 * 60 * 1000) || install.exitCode() != 0) {
        std::printf("(c) skipped: scripts/install-peers failed\n");
        return;
    }
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString script = peers() + QStringLiteral("/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
    QTemporaryDir folder;
    SourcesAndServers model(folder.path(), Keychain(std::nullopt), std::make_shared<EventLog>(folder.path()),
                            [](const QUrl &) { return false; }, [] {});
    QList<MCPServer> servers;
    for (int n = 0; n < 12; ++n) {
        MCPServer s;
        s.id = JSON::newUUID();
        s.name = QStringLiteral("everything %1").arg(n);
        s.transport = MCPServer::Transport::ofStdio(node, {script, QStringLiteral("stdio")});
        s.origins = {QStringLiteral("Custom")};
        servers << s;
    }
    double slowest = 0, childCpu = 0;
    for (int n = 0; n < 3; ++n) {
        model.setMCPServers({servers[n]});
        const double childrenAt = cpuMs(RUSAGE_CHILDREN);
        QElapsedTimer one;
        one.start();
        doduvadiv::waitFor(model.checkServers({servers[n]}));
        slowest = std::max(slowest, one.nsecsElapsed() / 1e6);
        closeAll();
        childCpu = std::max(childCpu, cpuMs(RUSAGE_CHILDREN) - childrenAt);
    }
    model.setMCPServers(servers);
    // Sampled on a thread of its own: a sampler on the main thread would
    // hold up the checks it counts.
    std::atomic<int> peak{0};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling) {
            peak = std::max(peak.load(), nodeChildren());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const double selfAt = cpuMs(RUSAGE_SELF), mainAt = bench::threadCpuMs(), childrenAt = cpuMs(RUSAGE_CHILDREN);
    QElapsedTimer all;
    all.start();
    // Every child is started before the call returns its task.
    QCoro::Task<void> checking = model.checkServers(servers);
    const double spawned = all.nsecsElapsed() / 1e6;
    doduvadiv::waitFor(std::move(checking));
    const double together = all.nsecsElapsed() / 1e6;
    const double selfCpu = cpuMs(RUSAGE_SELF) - selfAt, mainCpu = bench::threadCpuMs() - mainAt;
    sampling = false;
    sampler.join();
    int connected = 0;
    for (const MCPServer &s : model.mcpServers())
        connected += s.status == MCPServer::Status::Connected ? 1 : 0;
    std::printf("(c) checkServers over 12 stdio servers %.0f ms (%d connected), slowest single check %.0f ms, "
                "ratio %.2f (goal <= 2): %s; peak node children %d, peak RSS %ld kB\n",
                together, connected, slowest, together / std::max(1.0, slowest),
                bench::met(together <= 2 * std::max(1.0, slowest)), peak.load(), peakRSSkB());
    closeAll();
    // What bounds the ratio: the children's own start-up CPU against the
    // machine's cores, beside this process's share.
    const double childrenCpu = cpuMs(RUSAGE_CHILDREN) - childrenAt;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("    one check's child used %.0f ms CPU in %.0f ms; the 12 children %.0f ms CPU, at least %.0f ms on "
                "%ld idle cores (ratio %.2f); this process %.0f ms CPU (main thread %.0f ms), the 12 started in "
                "%.1f ms; load average %s\n",
                childCpu, slowest, childrenCpu, childrenCpu / double(cores), cores,
                childrenCpu / double(cores) / std::max(1.0, slowest), selfCpu, mainCpu, spawned,
                qPrintable(bench::loadAverage()));
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", (root.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    qputenv("HOME", root.path().toUtf8());
    QApplication app(argc, argv);
    logoKeys();
    screen();
    checks();
    return 0;
}
