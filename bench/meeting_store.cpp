// Loading every meeting: MeetingStore::all() over a corpus of 1,500 one-hour
// meetings, cold (files evicted from the page cache) and warm, with peak
// memory, beside a plain QJsonDocument::fromJson over the same bytes and the
// QJsonDocument path of the decoder.
//
// Goals: all() costs at most 1.5x the raw JSON parse of the same files; the
// store's decoder is at least 3x faster than QJsonDocument plus the record decode.
//
// Last runs (8 cores, load 15-16): simdjson 0.323-0.425 s against
// QJsonDocument + record decode 1.256-1.731 s for the 179 MB, 3.89x-4.07x
// (goal 3x: met; 2.5x-2.6x before the records were read straight from
// simdjson through their own rules instead of a QJsonObject of everything
// but the transcript). all() warm 0.16x-0.27x the raw parse (goal 1.5x: met).
//
// Then the one-time transcript clean-up of a first start (goal: its
// processor time, all threads, <= 1.5x that of MeetingStore::all() of a
// fresh store on the same folder), each case a first run on a copy, with
// the judgement of every transcript timed apart on one thread; "--clean"
// prints this part alone. This session (--clean, the two builds alternating
// three times each, load about 30 on 15 cores): 150 changed, 0.93-1.02 s
// against 0.31-0.33 s for all(), 3.01x-3.20x, median 3.07x (before
// 1.03-1.17 s, 3.33x-3.49x, median 3.33x), judging alone 595-737 ms
// (before 733-833 ms); every meeting changed 8.50x-9.20x, median 8.57x
// (before 8.38x-10.11x, median 8.59x), judging 597-791 ms (before
// 850-906 ms). Not met: judging alone is about 2x all(), and the rewrites
// (decode, encode, synced write each) add the rest.
// Then each line was cut once into ids of the transcript's distinct words,
// shared by the echo test and the hand-off screen (--clean, the two builds
// alternating three times each, load 10-25): 150 changed 1.98x-2.07x,
// median 2.04x (before 3.20x-3.75x, median 3.25x), judging alone 463-487 ms
// (before 787-883 ms); every meeting changed 9.11x-10.20x, median 10.00x
// (before 12.47x-13.76x, median 12.91x); longest main-thread stall 9-22 ms
// (before 13-36 ms). --judge profile: cutting into word ids 54 % (finding
// the words 12 %, packing and looking them up 40 %), the echo test 25 %,
// the hand-off screen and guesses 12 %, the rest 9 %. Not met: judging is
// still about 1.1x all() by itself, and the rewrites were not changed.
// Then a file as the list read it was rewritten without being read and
// decoded again (its identity as the store read it), with its other fields'
// bytes taken from the file and only the lines encoded (--clean, the two
// builds alternating six times each, load 15-24): 150 changed 1.42x-1.98x,
// median 1.65x (before 1.83x-2.25x, median 2.12x), 479-610 ms against
// 632-689 ms; every meeting changed 4.24x-7.82x, median 5.02x (before
// 6.80x-10.01x, median 9.50x); longest main-thread stall 4.5-8.3 ms (before
// 4.6-16.1 ms). Where the pass's time went before (profile, 150 changed):
// judging 59 %, encoding 16 % (the other fields' document 6 %, the lines
// 10 %), writing 15 % (the unnamed file's inode 4 %, linking and renaming it
// 5 %, fdatasync 2.5 %, writing 1.5 %), decoding the file again 8 %; after:
// judging 77 %, writing 13 %, the lines and the file's read 9 %. Not met on
// the median: the judgement alone is still about 1.0x-1.1x all().
// Then both passes, each case a first run on a fresh copy: the one a first
// start runs on the files before the lines are read, and the one after the
// read (a workspace switch); the two must store the same meetings. This
// session (--clean, seven runs, 11 threads, load 2-9): 150 changed, first
// start 831-1001 ms against 248-314 ms, 2.65x-3.80x, median 3.40x; after
// the read 516-668 ms against 267-293 ms, 1.92x-2.49x, median 2.08x; every
// meeting changed, first start 6.32x-12.20x, median 10.69x, after the read
// 5.44x-10.59x, median 8.16x; longest main-thread stall 3.5-11.2 ms on the
// files, 2.4-6.7 ms after the read. Not met: the file pass reads and decodes
// every file itself (about 1.0x all()) before judging it (1.2x), where the
// pass after the read judges records the list already holds; writing costs
// the rest, much of it the kernel's search for a free inode for each new
// file (profile, whole run).
// Then each case's files were written once into a folder of their own and
// copied for each pass, every folder kept until the last case: ext4 without
// a journal (as here) steps over each recently deleted inode for every new
// file for minutes, and preparing in place had just replaced every file. The
// first-start case also prints the list's read of the whole records that
// follows the pass, and what the clean-up adds to a first start beyond a
// later start's read: (pass + that read - all()) / all(), all processor
// time of all threads, all() of a fresh store on cached files. --judge also
// prints a digest of every verdict: the others as stored, and as generated,
// 6,000 and 20,560 lines removed, both ea04a09778d06b0c3d7d6334bd5d55c69b1714b7
// (both cases end as the same meetings). This session (--clean, five first
// runs of each build alternating, load 24-60 from other work, 11 threads):
// first start, the others as stored, 3.64x all() (3.15x-3.83x), the read
// after it 294-333 ms, the clean-up adds 4.17x (3.27x-4.30x); after the read
// 2.21x (1.74x-2.56x); every meeting changed 9.34x (7.05x-12.14x) and 8.15x
// (5.30x-9.55x). With the pass reading through the list's own store, so the
// list's read took what the pass had read and written (each file read and
// decoded once): the read after the pass 21-35 ms, the clean-up adds 2.77x
// (2.41x-2.99x); but the real program then rested at 216.1-216.3 MiB after
// a first start (1.21x the JSON, bench/app_shell --at-rest, also with the
// judging and writing on the savers' pool) against 204.0-206.9 MiB (1.14x-
// 1.16x), where this bench's model holds as much either way: not kept. Not
// met: judging alone is about 1.5x all() (median, one thread); a mic line
// comes every few seconds here, so almost every call line lies within the
// echo window of one and is cut into words either way.
// Then the pass read every file through the list's own store, and the
// list's read took those records, decoding again only the files the pass
// wrote (kept from the pass, a cleaned transcript held its lines out of the
// old one's block with an index of where each starts: 14 MiB more at rest
// in the real program); and a stored line's words were looked up with the
// table in locals, a word not met before interned out of line (--judge 1 60
// under callgrind: cutting into words 199 M instructions before, 132 M
// after; the judging 15 % fewer in all). This session (--clean on 2 cores,
// five first runs of each build alternating, twice, load 3-15): first
// start, the others as stored, the clean-up adds 3.43x all() (2.23x-3.99x)
// against 4.34x (3.78x-4.92x), and in the other round, with only the first
// of the word changes, 2.87x (2.21x-3.65x) against 4.16x (2.81x-5.33x); the
// pass and the read after it 710-850 ms, median 773, against 822-1169 ms,
// median 894; the read after the pass 42-54 ms against 209-317 ms, but the
// pass itself some 60 ms more (668-796 ms against 597-852); judging alone
// 221-299 ms against 234-265; every meeting changed 12.33x (6.47x-13.18x)
// against 12.05x (7.66x-13.84x), as the list then decodes every file again.
// Not met: the judging (about 1.3x all() on one thread) and the writes
// (about 1x, mostly the kernel's search for a free inode) are most of the
// pass.
//
// Then the app model on the corpus, each start in a fresh process: resident
// memory once start-up has settled against the JSON on disk (goal <= 1.2x),
// the peak during the first start against that (goal <= 1.5x), and the time
// to the first window against a store load in the same process (goal <= 1.3x).
// Last run (load 7-11, 1,500 meetings, 179 MB): held 1.41x on the first start
// (its one-time transcript clean-up rewrites every file), 0.78x on later ones
// (2.56x-4.6x before transcripts were held compact); first-start peak 3.2x
// held; window 0.77x-0.95x the store load.
// The clean-up then held each rewritten transcript compact and no copy of
// the one it replaced (--hold, first start, alternate runs, load 15-16):
// peak 2.02x-2.06x held before, 1.61x after; held 179-188 MB either way.
// Then each rewritten transcript took its lines out of the listed one's text
// block instead of a copy (load 16-36, three first starts): peak 1.22x-1.25x
// held (goal 1.5x: met), held 188 MB = 1.05x the JSON on the first start,
// 0.80x on later ones (met); window 0.01x-0.03x the store load (met).
// This session (--hold, one first and one later start each, load 20-25):
// before the clean-up's changes peak 234 MB against 197 MB held (1.19x),
// after 234 MB against 195 MB (1.20x): met; held 1.08x the JSON on the first
// start, 0.79x on the later one; window 64-89 ms against 2.6-3.6 s of store
// load.

#include "cleanup.h"
#include "corpus.h"
#include "timing.h"

#include "model/AppModel.h"
#include "model/meetings/MeetingWordIndex.h"
#include "records/MeetingStore.h"

#include "base/Settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace doduvadiv;

namespace {

// Peak and current resident memory in MB (VmHWM, VmRSS).
std::pair<double, double> memoryMB() {
    QFile f(QStringLiteral("/proc/self/status"));
    double peak = 0, now = 0;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
            else if (line.startsWith("VmRSS:"))
                now = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return {peak, now};
}

// Drops the files' pages from the page cache, so the next read comes from disk.
void evict(const QStringList &files) {
    for (const QString &path : files) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

template <typename F> double seconds(F &&work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

template <typename F> double best(int runs, F &&work) {
    double b = 1e30;
    for (int i = 0; i < runs; ++i)
        b = std::min(b, seconds(work));
    return b;
}

// ---- the app model holding the corpus, in a process of its own ------------------

// The time the model first asks for the main window.
class WindowClock : public MainWindowPresenter {
public:
    explicit WindowClock(const QElapsedTimer &since) : m_since(since) {}
    void show(const std::optional<QString> &) override {
        if (shownMs < 0)
            shownMs = double(m_since.nsecsElapsed()) / 1e6;
    }
    double shownMs = -1;

private:
    const QElapsedTimer &m_since;
};

// Resets the peak resident figure (VmHWM) to the current one.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Runs in the child: a store load, then an app model built on `root` (its
// meetings folder holds the corpus) the way the application builds one, until
// start-up has settled. Prints one line: store ms, window ms, resident MB
// held, peak MB during the start.
int holdInModel(const QString &root) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    const QString meetings = root + QStringLiteral("/meetings");
    // The store alone first, in a store of its own, as the shell bench does.
    QElapsedTimer storeTimer;
    storeTimer.start();
    const size_t loaded = MeetingStore(meetings).all().size();
    const double storeMs = double(storeTimer.nsecsElapsed()) / 1e6;
    if (loaded == 0)
        qFatal("no meetings under %s", qPrintable(meetings));

    // What the load freed goes back first, so the model does not reuse it unseen.
    malloc_trim(0);
    const double before = memoryMB().second;
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    auto window = std::make_shared<WindowClock>(timer);
    AppServices services;
    services.mainWindow = window;
    services.appLanguage = QStringLiteral("en");
    auto *model = new AppModel(DataFolder{root, std::nullopt}, std::move(services));
    while (window->shownMs < 0 && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The start-up's work after the window: the one-time transcript clean-up
    // and the word index.
    MeetingWordIndex *words = model->askPipeline()->meetingWords();
    while (timer.elapsed() < 120000 && (!model->isStarted() || model->transcriptCleanup()->running() ||
                                        words->missing(*model->meetings()->snapshot()) > 0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Settled: resident memory unchanged (within 1 MB) over two seconds.
    double last = -1;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 60000) {
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const double now = memoryMB().second;
        if (last >= 0 && std::abs(now - last) < 1.0)
            break;
        last = now;
    }
    const auto [peak, held] = memoryMB();
    const struct mallinfo2 heap = mallinfo2();
    std::fprintf(stderr, "heap in use %.0f MB, free in the heap %.0f MB\n", double(heap.uordblks + heap.hblkhd) / 1048576.0,
                 double(heap.fordblks) / 1048576.0);
    if (model->meetings()->meetings().size() != loaded)
        qFatal("the model holds %zu of %zu meetings", model->meetings()->meetings().size(), loaded);
    std::printf("%.1f %.1f %.1f %.1f\n", storeMs, window->shownMs, held - before, peak - before);
    std::fflush(stdout);
    std::_Exit(0); // the figures are out; tearing the model down is not measured
}

struct Held {
    double storeMs = 0, windowMs = 0, heldMB = 0, peakMB = 0;
};

// A copy of the corpus in `root`'s meetings folder.
void copyCorpus(const QString &corpusFolder, const QTemporaryDir &root) {
    QDir().mkpath(root.filePath(QStringLiteral("meetings")));
    for (const QString &name : QDir(corpusFolder).entryList(QDir::Files))
        QFile::copy(corpusFolder + QLatin1Char('/') + name, root.filePath(QStringLiteral("meetings/") + name));
}

// Each run in a fresh process, on the same files (a copy of the corpus per
// run: the first start rewrites what its clean-up changes).
std::vector<Held> modelRuns(const QString &self, const QString &corpusFolder, int runs) {
    std::vector<Held> out;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir root;
        copyCorpus(corpusFolder, root);
        // The first start (with its one-time work), then a later one on the same data.
        for (int start = 0; start < 2; ++start) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(self, {QStringLiteral("--hold"), root.path()});
            if (!child.waitForFinished(180000) || child.exitCode() != 0)
                qFatal("the model run failed");
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
            if (f.size() != 4)
                qFatal("the model run printed no figures");
            out.push_back(Held{f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble()});
        }
    }
    return out;
}

// The clean-up's judgement of every transcript, on this thread: its
// processor time in ms.
double judgeOnce(const std::vector<MeetingRecord> &listed) {
    const QStringList known = bench::CleanupNames().knownNames();
    const double cpu = bench::threadCpuMs();
    qsizetype removed = 0;
    for (const MeetingRecord &m : listed)
        removed += TranscriptCleanup::clean(m, known).removed;
    const double ms = bench::threadCpuMs() - cpu;
    if (removed == 0)
        qFatal("the clean-up found no echo");
    return ms;
}

// The judgement alone, `rounds` times over the prepared corpus (the others
// as stored), for profilers: most of the process's time is then in it.
void printJudging(const QString &corpusFolder, int rounds) {
    QTemporaryDir root;
    copyCorpus(corpusFolder, root);
    const QString folder = root.filePath(QStringLiteral("meetings"));
    bench::prepareForCleanup(folder, true);
    const std::vector<MeetingRecord> listed = MeetingStore(folder).all();
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i)
        ms.push_back(judgeOnce(listed));
    std::sort(ms.begin(), ms.end());
    std::printf("judging every transcript, one thread: median %.0f ms of %d rounds (%.0f-%.0f)\n", ms[ms.size() / 2],
                rounds, ms.front(), ms.back());
    // What the judgement decides, as a digest of every cleaned record, the
    // others as stored and as generated: a faster judgement must print the
    // same digests as the one before it.
    QTemporaryDir generated;
    bench::prepareForCleanup(corpusFolder, false, generated.filePath(QStringLiteral("meetings")));
    for (const QString &from : {folder, generated.filePath(QStringLiteral("meetings"))}) {
        QCryptographicHash digest(QCryptographicHash::Sha1);
        qsizetype removed = 0;
        for (const MeetingRecord &m : MeetingStore(from).all()) {
            const TranscriptCleanup::Cleaned cleaned = TranscriptCleanup::clean(m, bench::CleanupNames().knownNames());
            removed += cleaned.removed;
            digest.addData(MeetingStore::encode(cleaned.record));
        }
        std::printf("verdicts, %s: %lld lines removed, digest %s\n",
                    from == folder ? "the others as stored" : "as generated", qlonglong(removed),
                    digest.result().toHex().constData());
    }
}

// The one-time transcript clean-up, through the real TranscriptCleanup on a
// list of a copy of the corpus: 150 meetings echoing, the others as the app
// stores them (cleaned when they stopped), then as generated (every meeting
// changes: the corpus's random speaker guesses have no hand-off behind
// them). Each case by both passes: the one a first start runs on the files
// before the list reads their lines, and the one after the read (a workspace
// switch). It runs once per user, so each figure is a first run on a fresh
// copy.
void printCleanup(const QString &corpusFolder) {
    std::printf("\nthe one-time transcript clean-up, 150 of the meetings echoing, each case a first run on a copy:\n");
    // Every folder is kept until the last case ran: removed, its files would
    // be recently deleted inodes that the next case's writes step over.
    std::vector<std::unique_ptr<QTemporaryDir>> kept;
    for (const bool asStored : {true, false}) {
        // The case's files written once, each into a folder of its own, then
        // copied for each pass.
        const QTemporaryDir &prepared = *kept.emplace_back(std::make_unique<QTemporaryDir>());
        bench::prepareForCleanup(corpusFolder, asStored, prepared.filePath(QStringLiteral("meetings")));
        // Each pass's folder: the two must store the same meetings.
        std::vector<const QTemporaryDir *> roots;
        for (const bench::CleanupPass pass : {bench::CleanupPass::OnFiles, bench::CleanupPass::AfterRead}) {
            const QTemporaryDir &root = *roots.emplace_back(kept.emplace_back(std::make_unique<QTemporaryDir>()).get());
            copyCorpus(prepared.filePath(QStringLiteral("meetings")), root);
            const QString folder = root.filePath(QStringLiteral("meetings"));
            // Where its processor time goes: the judgement of every transcript
            // alone, on one thread, the records as a fresh list holds them.
            const double judgedMs = judgeOnce(MeetingStore(folder).all());
            const bench::CleanupRun run = bench::runCleanup(folder, root.path(), pass);
            std::printf("%s, %s: %d saved; processor time, all threads, %.0f ms against %.0f ms for all() of a "
                        "fresh store (files cached): %.2fx (goal <= 1.5: %s); of it, judging the transcripts (one "
                        "thread, apart) %.0f ms; wall %.0f ms against %.0f ms; longest main-thread stall %.1f ms "
                        "(idle %.1f ms; load %s)\n",
                        pass == bench::CleanupPass::OnFiles ? "first start (on the files, before the lines are read)"
                                                            : "after the read (a workspace switch)",
                        asStored ? "the others as stored" : "every meeting changed", run.saved, run.cpuMs,
                        run.loadCpuMs, run.cpuMs / run.loadCpuMs, bench::met(run.cpuMs <= 1.5 * run.loadCpuMs),
                        judgedMs, run.wallMs, run.loadMs, run.longestStallMs, run.idleStallMs,
                        qPrintable(bench::loadAverage()));
            // Like with like: a first start reads every record after the
            // pass, a later one reads them alone (all()).
            if (pass == bench::CleanupPass::OnFiles) {
                const double start = run.cpuMs + run.readCpuMs;
                std::printf("  then the list's read of the whole records: processor time %.0f ms, wall %.0f ms; the "
                            "first start's pass and read %.0f ms against a later start's read (all()) %.0f ms: the "
                            "clean-up adds %.2fx all() (goal <= 1.5: %s)\n",
                            run.readCpuMs, run.readMs, start, run.loadCpuMs, (start - run.loadCpuMs) / run.loadCpuMs,
                            bench::met(start - run.loadCpuMs <= 1.5 * run.loadCpuMs));
            }
            std::fflush(stdout);
        }
        if (MeetingStore(roots[0]->filePath(QStringLiteral("meetings"))).all() !=
            MeetingStore(roots[1]->filePath(QStringLiteral("meetings"))).all())
            qFatal("the two passes stored different meetings");
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void printModelRuns(const std::vector<Held> &runs, double jsonMB) {
    std::vector<double> ratio, laterRatio, window, peakRatio;
    std::printf("\nthe app model on the corpus, one fresh process per start (a first start, then a later one):\n");
    std::printf("%-12s %10s %10s %12s %10s %10s %10s\n", "start", "store ms", "window ms", "window/store", "held MB",
                "peak MB", "peak/held");
    for (size_t i = 0; i < runs.size(); ++i) {
        const Held &r = runs[i];
        const bool first = i % 2 == 0;
        window.push_back(r.windowMs / r.storeMs);
        (first ? ratio : laterRatio).push_back(r.heldMB / jsonMB);
        if (first)
            peakRatio.push_back(r.peakMB / r.heldMB);
        std::printf("%zu %-10s %10.1f %10.1f %12.2f %10.0f %10.0f %10.2f\n", i / 2 + 1, first ? "first" : "later",
                    r.storeMs, r.windowMs, window.back(), r.heldMB, r.peakMB, r.peakMB / r.heldMB);
    }
    const double worstWindow = *std::max_element(window.begin(), window.end());
    std::printf("median memory held / JSON on disk, first start: %.2f, later start: %.2f  (goal <= 1.2 on the first start: %s)\n",
                median(ratio), median(laterRatio), bench::met(median(ratio) <= 1.2));
    std::printf("median peak during the first start / held:       %.2f  (goal <= 1.5: %s)\n", median(peakRatio),
                bench::met(median(peakRatio) <= 1.5));
    std::printf("first window / store load: median %.2f, worst %.2f  (goal <= 1.3 every run: %s)\n", median(window),
                worstWindow, bench::met(worstWindow <= 1.3));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // "--hold <root>": the model part alone on a root whose meetings folder
    // holds a corpus; "--write <root> [meetings]" writes one (for profilers).
    if (argc > 2 && QByteArray(argv[1]) == "--hold")
        return holdInModel(QString::fromLocal8Bit(argv[2]));
    if (argc > 2 && QByteArray(argv[1]) == "--write") {
        bench::CorpusOptions written;
        if (argc > 3)
            written.meetings = std::max(1, atoi(argv[3]));
        bench::writeCorpus(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/meetings"), written);
        return 0;
    }
    // The clean-up's settings, away from the user's.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    // "--clean": the clean-up's figures alone; "--judge [rounds [meetings]]": its
    // judgement alone, repeated (both for profilers).
    const bool cleanOnly = argc > 1 && QByteArray(argv[1]) == "--clean";
    const bool judgeOnly = argc > 1 && QByteArray(argv[1]) == "--judge";
    bench::CorpusOptions options;
    if (argc > 1 && !cleanOnly && !judgeOnly)
        options.meetings = std::max(1, atoi(argv[1]));
    // "--judge <rounds> <meetings>": on fewer meetings, for slow profilers.
    if (judgeOnly && argc > 3)
        options.meetings = std::max(1, atoi(argv[3]));

    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary folder");
    const QString folder = dir.filePath(QStringLiteral("meetings"));
    QElapsedTimer generating;
    generating.start();
    const bench::CorpusStats corpus = bench::writeCorpus(folder, options);
    const double mb = double(corpus.bytes) / (1024.0 * 1024.0);
    std::printf("corpus: %d meetings, %.1f MB, %.0f words per meeting, %.1f KB per file (written in %.1f s)\n",
                corpus.meetings, mb, double(corpus.words) / corpus.meetings, double(corpus.bytes) / 1024.0 / corpus.meetings,
                generating.elapsed() / 1000.0);
    std::printf("threads: %d\n", QThread::idealThreadCount());
    if (cleanOnly) {
        printCleanup(folder);
        return 0;
    }
    if (judgeOnly) {
        printJudging(folder, argc > 2 ? std::max(1, atoi(argv[2])) : 10);
        return 0;
    }
    const auto before = memoryMB();
    std::printf("memory before loading: %.0f MB resident (peak so far %.0f MB)\n\n", before.second, before.first);

    MeetingStore store(folder);
    size_t count = 0;

    evict(corpus.files);
    const double cold = seconds([&] { count = store.all().size(); });
    if (count != size_t(corpus.meetings))
        qFatal("all() returned %zu of %d meetings", count, corpus.meetings);
    const auto afterCold = memoryMB();

    // Freeing the previous result is kept out of the timings.
    double warm = 1e30, warmCpu = 0;
    for (int i = 0; i < 3; ++i) {
        std::vector<MeetingRecord> result;
        const double cpu0 = cpuSeconds();
        warm = std::min(warm, seconds([&] { result = store.all(); }));
        warmCpu = cpuSeconds() - cpu0;
    }
    // What a list shows first: every record with its transcript unread.
    double listed = 1e30;
    for (int i = 0; i < 3; ++i) {
        std::vector<MeetingRecord> result;
        listed = std::min(listed, seconds([&] { result = store.listed(); }));
    }
    std::vector<MeetingRecord> held = store.all();
    const auto holding = memoryMB();
    held.clear();
    held.shrink_to_fit();

    // What all() does, on one thread: read, parse and decode each file.
    double sequential = 1e30;
    for (int i = 0; i < 3; ++i) {
        std::vector<MeetingRecord> result;
        sequential = std::min(sequential, seconds([&] {
            for (const QString &path : corpus.files) {
                QFile f(path);
                f.open(QIODevice::ReadOnly);
                if (auto m = MeetingStore::decode(f.readAll()))
                    result.push_back(std::move(*m));
            }
        }));
    }

    // The same bytes, already in memory: the plain parse, and the store's
    // parse + record decode on one thread.
    std::vector<QByteArray> bytes;
    for (const QString &path : corpus.files) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        bytes.push_back(f.readAll());
    }
    const double rawParse = best(3, [&] {
        for (const QByteArray &b : bytes)
            if (QJsonDocument::fromJson(b).isNull())
                qFatal("corpus file does not parse");
    });
    // The two decoders take turns, best of 5 each, so a busy machine slows
    // both alike rather than whichever ran during a burst.
    double decodeOneThread = 1e30, qjsonDecodeOneThread = 1e30;
    for (int round = 0; round < 5; ++round) {
        decodeOneThread = std::min(decodeOneThread, seconds([&] {
            for (const QByteArray &b : bytes)
                if (!MeetingStore::decode(b))
                    qFatal("corpus file does not decode");
        }));
        qjsonDecodeOneThread = std::min(qjsonDecodeOneThread, seconds([&] {
            for (const QByteArray &b : bytes)
                if (!MeetingStore::decodeWithQJson(b))
                    qFatal("corpus file does not decode");
        }));
    }
    evict(corpus.files);
    const double rawColdWithReads = seconds([&] {
        for (const QString &path : corpus.files) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            if (QJsonDocument::fromJson(f.readAll()).isNull())
                qFatal("corpus file does not parse");
        }
    });

    auto perMB = [&](double s) { return s * 1000.0 / mb; };
    std::printf("%-52s %9s %10s\n", "", "total s", "ms per MB");
    std::printf("%-52s %9.3f %10.2f\n", "MeetingStore::all(), cold (pages evicted)", cold, perMB(cold));
    std::printf("%-52s %9.3f %10.2f\n", "MeetingStore::all(), warm (best of 3)", warm, perMB(warm));
    std::printf("%-52s %9.3f %10.2f\n", "MeetingStore::listed(), no lines, warm (best of 3)", listed, perMB(listed));
    std::printf("%-52s %9.3f %10.2f\n", "read + parse + decode on one thread, warm (best of 3)", sequential,
                perMB(sequential));
    std::printf("%-52s %9.3f %10.2f\n", "QJsonDocument::fromJson, bytes in memory, 1 thread", rawParse, perMB(rawParse));
    std::printf("%-52s %9.3f %10.2f\n", "QJsonDocument::fromJson + file reads, cold, 1 thread", rawColdWithReads,
                perMB(rawColdWithReads));
    std::printf("%-52s %9.3f %10.2f\n", "simdjson decode (the store's), in memory, 1 thread", decodeOneThread,
                perMB(decodeOneThread));
    std::printf("%-52s %9.3f %10.2f\n", "QJsonDocument + record decode, in memory, 1 thread", qjsonDecodeOneThread,
                perMB(qjsonDecodeOneThread));
    std::printf("cpu time of the last warm all(): %.3f s\n", warmCpu);
    std::printf("\nratio all() warm / raw parse:            %.2f  (goal <= 1.5: %s)\n", warm / rawParse,
                bench::met(warm <= 1.5 * rawParse));
    std::printf("ratio all() on one thread / raw parse:   %.2f\n", sequential / rawParse);
    std::printf("ratio all() cold / raw parse with reads: %.2f\n", cold / rawColdWithReads);
    std::printf("ratio decode / raw parse, one thread:    %.2f  (cost of building records)\n",
                decodeOneThread / rawParse);
    std::printf("decoder speed-up over QJsonDocument + record decode: %.2fx  (goal >= 3: %s)\n",
                qjsonDecodeOneThread / decodeOneThread, bench::met(qjsonDecodeOneThread >= 3 * decodeOneThread));
    std::printf("\nmemory: peak after cold all() %.0f MB; %.0f MB resident while holding all %d records "
                "(%.0f MB over the start)\n",
                afterCold.first, holding.second, corpus.meetings, holding.second - before.second);
    std::printf("peak resident over the whole run: %.0f MB\n", memoryMB().first);
    std::fflush(stdout);

    printCleanup(folder);
    printModelRuns(modelRuns(QCoreApplication::applicationFilePath(), folder, 3), mb);
    return 0;
}
