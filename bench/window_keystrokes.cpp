// The search keystrokes of the Meetings and Glossary screens in the real
// program's window: bin/doduvadiv on a private Xvfb display with openbox, on
// bench/corpus.h's 1,500 meetings re-hinted to 3,000 terms, inside
// scripts/with-services. Keys are sent with XTest as a keyboard sends them
// (XTest made the server's keyboard before the program starts); the
// program's frame log (DODUVADIV_FRAME_LOG) says when each key reached its
// window and when each frame after it was flushed, what it drew, and the
// main thread's CPU time at both. Per screen, quiet and with busy loops for
// twice the processors this bench may use (on those processors), ms:
//  - key -> next frame: from the key sent to the first frame flushed after
//    it (the character in the field);
//  - key -> its result: to the key's last frame that drew more than the
//    field (the search matched, the list drawn with its result), else its
//    first; beside it the same from the key reaching the window, which
//    leaves out the wait for the program's main thread to be scheduled;
//  - the main thread's CPU from the key to that frame, and until it rested
//    (the idle loop's work for the key and the field's own animations in).
// Beside each key, how long the main thread and the X server waited,
// runnable, for a processor until the program rested (the scheduler's count):
// under load, what of a late frame was the machine's rather than the work's.
// A key's frames are those flushed before the program rests (no frame for
// 150 ms, the main thread idle for 100 ms), within 450 ms of the key: the
// field's cursor blinks 500 ms after it. Each text is typed three times,
// the field emptied between.
// Goals: p99 < 16 ms to the result; main-thread CPU p99 <= 8 ms a key.
// --meetings or --glossary measures one screen; --quiet or --loaded one load.

#include "busy_load.h"
#include "corpus.h"
#include "glossary_terms.h"
#include "timing.h"

#include "records/MeetingStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <csignal>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <sched.h>
#include <unistd.h>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::bench;

namespace {

constexpr int termCount = glossaryTermCount;

qint64 monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs `until` every 10 ms for at most `ms`; whether it came true.
template <typename F> bool waitFor(F until, int ms) {
    QElapsedTimer t;
    t.start();
    while (!until()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    return true;
}

// Runs this program again inside scripts/with-services (a private bus with a
// Secret Service, a sound server) and ends with its exit status.
void enterServices(int argc, char **argv) {
    if (!qEnvironmentVariableIsEmpty("DODUVADIV_SERVICES"))
        return;
    std::vector<char *> args{const_cast<char *>("bash"), const_cast<char *>(DODUVADIV_SOURCE_DIR "/scripts/with-services")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("bash", args.data());
    std::perror("with-services");
    std::exit(70);
}

int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// ---- the display ---------------------------------------------------------------

struct XServer {
    QProcess xvfb, wm;
    QString name;
    ::Display *x = nullptr;
    using FakeKey = int (*)(::Display *, unsigned int, int, unsigned long);
    FakeKey fakeKey = nullptr;

    QString start() {
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
        if (!xvfb.waitForStarted(10000))
            return QStringLiteral("Xvfb did not start");
        if (!waitFor([&] { return xvfb.canReadLine(); }, 20000))
            return QStringLiteral("Xvfb gave no display number");
        name = QStringLiteral(":") + QString::fromLatin1(xvfb.readLine().trimmed());
        x = XOpenDisplay(name.toLatin1().constData());
        if (!x)
            return QStringLiteral("could not open ") + name;
        // XTest from its library, which xdotool brings: no headers needed.
        void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
        fakeKey = xtst ? reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
        if (!fakeKey)
            return QStringLiteral("libXtst.so.6 not found (xdotool's dependency)");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name);
        wm.setProcessEnvironment(env);
        wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // The window manager is up once it names itself on the root window.
        const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
        const bool up = waitFor(
            [&] {
                Atom type;
                int format;
                unsigned long count, after;
                unsigned char *data = nullptr;
                const bool has = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type,
                                                    &format, &count, &after, &data) == Success &&
                                 count > 0;
                if (data)
                    XFree(data);
                return has;
            },
            20000);
        if (!up)
            return QStringLiteral("openbox did not start");
        // The server switches its core keyboard to the XTest device at that
        // device's first key, and every client then reloads its keymap. A
        // user's keyboard does not change device between keys: one Shift
        // pressed here, before the program starts, makes XTest the keyboard.
        const KeyCode shift = XKeysymToKeycode(x, XK_Shift_L);
        fakeKey(x, shift, True, 0);
        fakeKey(x, shift, False, 0);
        XSync(x, False);
        return {};
    }
    // Presses and releases the key of `keysym` (with Control: a chord); the moment it was sent.
    qint64 key(KeySym keysym, bool control = false) {
        const KeyCode ctrl = XKeysymToKeycode(x, XK_Control_L), code = XKeysymToKeycode(x, keysym);
        if (control)
            fakeKey(x, ctrl, True, 0);
        const qint64 sent = monotonicNs();
        fakeKey(x, code, True, 0);
        fakeKey(x, code, False, 0);
        if (control)
            fakeKey(x, ctrl, False, 0);
        XFlush(x);
        return sent;
    }
    ~XServer() {
        if (x)
            XCloseDisplay(x);
        wm.terminate();
        wm.waitForFinished(5000);
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
};

KeySym keysymOf(QChar c) {
    if (c == QLatin1Char(' '))
        return XK_space;
    return XStringToKeysym(QString(c).toLatin1().constData());
}

// xdotool for what is not timed: finding the window, clicking in it.
QString xdotool(const QString &display, const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(20000);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// ---- the frame log ---------------------------------------------------------------

struct KeyLine {
    qint64 at = 0, cpu = 0;
    QString focus;
    QRect field; // the focus widget, in the window
};
struct FrameLine {
    qint64 start = 0, flushed = 0, cpu = 0;
    QRect drawn;
};

struct FrameLog {
    QString path;
    qint64 offset = 0;
    QByteArray partial;
    std::vector<KeyLine> keys;
    std::vector<FrameLine> frames;
    void read() {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
            return;
        const QByteArray more = f.readAll();
        offset += more.size();
        partial += more;
        for (qsizetype end = partial.indexOf('\n'); end >= 0; end = partial.indexOf('\n')) {
            const QList<QByteArray> f = partial.left(end).split(' ');
            partial.remove(0, end + 1);
            const auto rect = [&](int at) { return QRect(f[at].toInt(), f[at + 1].toInt(), f[at + 2].toInt(), f[at + 3].toInt()); };
            if (f.size() >= 9 && f[0] == "key")
                keys.push_back({f[1].toLongLong(), f[2].toLongLong(), QString::fromLatin1(f[4]), rect(5)});
            else if (f.size() >= 8 && f[0] == "frame")
                frames.push_back({f[1].toLongLong(), f[2].toLongLong(), f[3].toLongLong(), rect(4)});
        }
    }
};

// From the scheduler's own count, nanoseconds the thread has run (field 0)
// and has waited, runnable, for a processor (field 1).
qint64 schedNs(qint64 pid, qint64 tid, int field) {
    QFile f(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(field).toLongLong() : -1;
}
qint64 runNs(qint64 pid, qint64 tid) { return schedNs(pid, tid, 0); }
qint64 waitNs(qint64 pid, qint64 tid) { return schedNs(pid, tid, 1); }

// ---- the program ---------------------------------------------------------------

QString programPath() {
    const QString chosen = qEnvironmentVariable("DODUVADIV_BENCH_PROGRAM");
    return chosen.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/doduvadiv") : chosen;
}

// The corpus, every term in a few meetings: 1,500 meetings of 4 hints over 3,000 terms.
void writeData(const QString &data) {
    const QString folder = data + QStringLiteral("/meetings");
    writeCorpus(folder);
    const MeetingStore store(folder);
    std::vector<MeetingRecord> meetings = store.all();
    std::sort(meetings.begin(), meetings.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    for (size_t i = 0; i < meetings.size(); ++i) {
        rehint(meetings[i], i);
        store.save(meetings[i]);
    }
}

struct Program {
    QProcess process;
    QTemporaryDir config;
    QString window;
    bool listed = false;

    QString start(const QString &data, const QString &display, const QString &log) {
        QDir().mkpath(config.path() + QStringLiteral("/Doduvadiv"));
        QFile settings(config.path() + QStringLiteral("/Doduvadiv/Doduvadiv.conf"));
        if (!settings.open(QIODevice::WriteOnly))
            return QStringLiteral("could not write the settings");
        // Set up and past the sign-in splash; the glossary lists every term.
        settings.write("[General]\nsetupComplete=true\nsignInSplashSkipped=true\nsampleMeetingSeeded=true\n"
                       "glossaryFilter=All\n");
        settings.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DODUVADIV_DATA_DIR"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("DODUVADIV_KEYCHAIN_SERVICE"), QStringLiteral("doduvadiv-bench"));
        env.insert(QStringLiteral("DODUVADIV_FRAME_LOG"), log);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("doduvadiv.start.info=true"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process, &QProcess::readyReadStandardError, [this] {
            if (process.readAllStandardError().contains("stored meetings shown"))
                listed = true;
        });
        process.start(programPath(), {});
        if (!process.waitForStarted(20000))
            return QStringLiteral("the program did not start");
        if (!waitFor([&] { return listed || process.state() == QProcess::NotRunning; }, 120000) || !listed)
            return QStringLiteral("the program did not show its stored meetings within 2 minutes");
        if (!waitFor(
                [&] {
                    window = xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--pid"), QString::number(process.processId()),
                                               QStringLiteral("--name"), QStringLiteral("^Doduvadiv$")})
                                 .section(QLatin1Char('\n'), 0, 0);
                    return !window.isEmpty();
                },
                30000))
            return QStringLiteral("the program's window did not show");
        return {};
    }
    ~Program() {
        process.terminate();
        if (!process.waitForFinished(15000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// ---- typing ---------------------------------------------------------------------

struct Key {
    QString text;
    double nextFrame = -1, result = -1, delivered = -1, cpu = -1, cpuRested = -1;
    double waited = -1, serverWaited = -1; // for a processor until it rested: the main thread, the X server
    int frames = 0;
    qint64 sent = 0, rested = 0; // monotonic ns: the key sent, the program resting after it
    QString focus;
    QRect drawn; // what the result's frame drew
};

struct Typist {
    XServer &display;
    FrameLog &log;
    qint64 pid;
    qint64 serverPid;

    // Sends a key and waits for the program to rest; what the key cost.
    Key type(KeySym keysym, bool control = false) {
        // What the program logged before this key (a focus change's own lines) is not this key's.
        log.read();
        const size_t keysBefore = log.keys.size();
        const size_t framesBefore = log.frames.size();
        const qint64 mainBefore = runNs(pid, pid);
        const qint64 waitedBefore = waitNs(pid, pid), serverWaitedBefore = waitNs(serverPid, serverPid);
        const qint64 sent = display.key(keysym, control);
        Key k;
        qint64 lastRun = -1;
        QElapsedTimer idle, total;
        total.start();
        size_t seenFrames = framesBefore;
        qint64 lastChange = monotonicNs();
        for (;;) {
            QThread::msleep(5);
            log.read();
            const qint64 now = monotonicNs();
            if (log.frames.size() != seenFrames) {
                seenFrames = log.frames.size();
                lastChange = now;
            }
            const qint64 run = runNs(pid, pid);
            if (run != lastRun) {
                lastRun = run;
                idle.start();
            }
            const bool delivered = log.keys.size() > keysBefore;
            const bool drew = delivered && std::any_of(log.frames.begin() + qsizetype(framesBefore), log.frames.end(),
                                                       [&](const FrameLine &f) { return f.start >= log.keys[keysBefore].at; });
            if (drew && now - lastChange > 150000000 && idle.elapsed() >= 100)
                break;
            if (total.elapsed() > 5000)
                break;
        }
        k.cpuRested = double(runNs(pid, pid) - mainBefore) / 1e6;
        k.waited = double(waitNs(pid, pid) - waitedBefore) / 1e6;
        k.serverWaited = double(waitNs(serverPid, serverPid) - serverWaitedBefore) / 1e6;
        k.sent = sent;
        k.rested = monotonicNs();
        if (log.keys.size() <= keysBefore)
            return k;
        const KeyLine &key = log.keys[keysBefore];
        k.focus = key.focus;
        // The key's result is its last frame that drew more than the field (whose
        // cursor and clear button animate on their own); the first, when none did.
        const FrameLine *result = nullptr;
        for (size_t i = framesBefore; i < log.frames.size(); ++i) {
            const FrameLine &f = log.frames[i];
            if (f.start < key.at || f.start > key.at + 450000000)
                continue;
            if (k.frames++ == 0) {
                k.nextFrame = double(f.flushed - sent) / 1e6;
                result = &f;
            }
            if (!key.field.contains(f.drawn))
                result = &f;
        }
        if (result) {
            k.result = double(result->flushed - sent) / 1e6;
            k.delivered = double(result->flushed - key.at) / 1e6;
            k.cpu = double(result->cpu - key.cpu) / 1e6;
            k.drawn = result->drawn;
        }
        return k;
    }
};

// Where a screen's sidebar row and search field lie in the window (its
// first size, 1040 x 700), and what is typed into the field.
struct Page {
    const char *name;
    int sidebarY;    // the row's middle, under the toolbar and the space switcher
    int searchRight; // the field's middle, from the window's right edge
    int searchY;
    QString text;
};

void printFigures(const char *what, std::vector<double> values) {
    std::vector<double> v;
    for (double x : values)
        if (x >= 0)
            v.push_back(x);
    if (v.empty()) {
        std::printf("  %-44s not observed\n", what);
        return;
    }
    print(what, figures(v));
}

bool measureScreen(XServer &display, const Program &program, FrameLog &log, const Page &page, const char *load) {
    const QString &x = display.name;
    const QString geometry = xdotool(x, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), program.window});
    int width = 0;
    for (const QString &line : geometry.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("WIDTH=")))
            width = line.mid(6).toInt();
    auto click = [&](QPoint at) {
        xdotool(x, {QStringLiteral("mousemove"), QStringLiteral("--window"), program.window, QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    };
    xdotool(x, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), program.window});
    click({70, page.sidebarY});
    pump(1500);
    click({width - page.searchRight, page.searchY});
    pump(500);
    // Away from the cards, so no hover changes what is drawn.
    xdotool(x, {QStringLiteral("mousemove"), QStringLiteral("--window"), program.window, QString::number(width - 40),
                QStringLiteral("5")});
    pump(300);
    // BENCH_PERF=<file>: the main thread's typing recorded by perf, with its
    // calls, on the monotonic clock; <file>.<screen>.keys says when each key
    // was sent and when the program rested after it, to cut the samples by
    // key (perf report --time).
    QProcess perf;
    const QString perfOut = qEnvironmentVariable("BENCH_PERF");
    if (!perfOut.isEmpty()) {
        perf.start(QStringLiteral("perf"), {QStringLiteral("record"), QStringLiteral("-q"), QStringLiteral("-k"),
                                            QStringLiteral("mono"), QStringLiteral("--call-graph"),
                                            QStringLiteral("dwarf,16384"), QStringLiteral("-t"),
                                            QString::number(program.process.processId()), QStringLiteral("-o"),
                                            perfOut + QLatin1Char('.') + QString::fromLatin1(page.name)});
        perf.waitForStarted(10000);
        pump(1000);
    }
    Typist typist{display, log, program.process.processId(), display.xvfb.processId()};
    std::vector<Key> keys;
    constexpr int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < page.text.size(); ++i) {
            Key k = typist.type(keysymOf(page.text[i]));
            k.text = page.text.left(i + 1);
            // BENCH_SHOTS=<folder>: the window after each key of the first round, to look at.
            if (const QString shots = qEnvironmentVariable("BENCH_SHOTS"); !shots.isEmpty() && round == 0)
                QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-display"), x, QStringLiteral("-window"), program.window,
                                   QStringLiteral("%1/%2-%3.png").arg(shots, QString::fromLatin1(page.name)).arg(i, 2, 10, QLatin1Char('0'))});
            keys.push_back(k);
        }
        typist.type(XK_a, true);
        typist.type(XK_BackSpace);
        pump(300);
    }
    if (perf.state() == QProcess::Running) {
        ::kill(pid_t(perf.processId()), SIGINT);
        perf.waitForFinished(60000);
        QFile times(perfOut + QLatin1Char('.') + QString::fromLatin1(page.name) + QStringLiteral(".keys"));
        if (times.open(QIODevice::WriteOnly | QIODevice::Truncate))
            for (size_t i = 0; i < keys.size(); ++i)
                times.write(QStringLiteral("%1 %2.%3 %4.%5 \"%6\"\n")
                                .arg(i)
                                .arg(keys[i].sent / 1000000000)
                                .arg(keys[i].sent % 1000000000, 9, 10, QLatin1Char('0'))
                                .arg(keys[i].rested / 1000000000)
                                .arg(keys[i].rested % 1000000000, 9, 10, QLatin1Char('0'))
                                .arg(keys[i].text)
                                .toUtf8());
    }
    std::printf("%s search, %s (load average %s):\n", page.name, load, qPrintable(loadAverage()));
    if (keys.empty() || keys.front().focus != QStringLiteral("QLineEdit")) {
        std::printf("  NOT MEASURED: the keys went to %s, not the search field\n\n",
                    keys.empty() ? "nowhere" : qPrintable(keys.front().focus));
        std::fflush(stdout);
        return false;
    }
    std::printf("  %-16s %10s %10s %10s %10s %10s %10s %10s %7s  %s\n", "text", "next ms", "result ms", "in-window",
                "cpu ms", "cpu rested", "waited", "X waited", "frames", "result drew");
    // Every round, one line a key.
    for (size_t i = 0; i < keys.size(); ++i) {
        const Key &k = keys[i];
        std::printf("  %-16s %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f %7d  %dx%d\n",
                    qPrintable(QLatin1Char('"') + k.text + QLatin1Char('"')), k.nextFrame, k.result, k.delivered, k.cpu,
                    k.cpuRested, k.waited, k.serverWaited, k.frames, k.drawn.width(), k.drawn.height());
    }
    std::vector<double> next, result, delivered, cpu, rested;
    for (const Key &k : keys) {
        next.push_back(k.nextFrame);
        result.push_back(k.result);
        delivered.push_back(k.delivered);
        cpu.push_back(k.cpu);
        rested.push_back(k.cpuRested);
    }
    printFigures("key -> next frame", next);
    printFigures("key -> its result drawn", result);
    printFigures("  from the key reaching the window", delivered);
    printFigures("main-thread CPU, key to its last frame", cpu);
    printFigures("main-thread CPU, key until it rested", rested);
    const auto p99 = [](std::vector<double> v) {
        v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
        return v.empty() ? 1e9 : figures(v).p99;
    };
    std::printf("  goal key -> next frame p99 < 16 ms: %s\n", met(p99(next) < 16));
    std::printf("  goal key -> its result p99 < 16 ms: %s\n", met(p99(result) < 16));
    verdict(p99(cpu) <= 8, "main-thread CPU p99 <= 8 ms a key");
    return true;
}

} // namespace

int main(int argc, char **argv) {
    enterServices(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool meetings = !args.contains(QStringLiteral("--glossary"));
    const bool glossary = !args.contains(QStringLiteral("--meetings"));
    const bool quiet = !args.contains(QStringLiteral("--loaded"));
    const bool loaded = !args.contains(QStringLiteral("--quiet"));

    XServer display;
    if (const QString problem = display.start(); !problem.isEmpty()) {
        std::printf("NOT MEASURED: %s\n", qPrintable(problem));
        return 1;
    }
    QTemporaryDir data;
    writeData(data.path());
    std::printf("the program: %s; 1,500 meetings, %d terms; %d processors\n", qPrintable(programPath()), termCount,
                processors());
    std::fflush(stdout);

    const std::vector<Page> screens{
        {"Meetings", 128, 20 + 130, 36, QStringLiteral("pricing launch")},
        {"Glossary", 352, 20 + 120, 38, QStringLiteral("term 12")},
    };
    for (const bool withLoad : {false, true}) {
        if ((withLoad && !loaded) || (!withLoad && !quiet))
            continue;
        std::unique_ptr<bench::BusyLoad> load;
        if (withLoad) {
            load = std::make_unique<bench::BusyLoad>();
            pump(3000);
        }
        const QByteArray loadName = withLoad ? QByteArray::number(load->processes()) + " busy processes beside about " +
                                                   QByteArray::number(load->already(), 'f', 1) + " already running"
                                             : "quiet";
        for (const Page &page : screens) {
            if ((&page == &screens[0] && !meetings) || (&page == &screens[1] && !glossary))
                continue;
            // A program of its own for each screen and load: nothing left of the other.
            QTemporaryDir copy;
            QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), data.path() + QStringLiteral("/."), copy.path()});
            QTemporaryDir logs;
            FrameLog log;
            log.path = logs.path() + QStringLiteral("/frames.log");
            Program program;
            if (const QString problem = program.start(copy.path(), display.name, log.path); !problem.isEmpty()) {
                std::printf("%s search: NOT MEASURED: %s\n", page.name, qPrintable(problem));
                continue;
            }
            pump(2000);
            measureScreen(display, program, log, page, loadName.constData());
        }
    }
    return 0;
}
