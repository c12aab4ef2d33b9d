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

#include "corpus.h"
#include "records/MeetingStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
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

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::CorpusOptions options;
    if (argc > 1)
        options.meetings = std::max(1, atoi(argv[1]));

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
    std::printf("\nratio all() warm / raw parse:            %.2f  (goal <= 1.5)\n", warm / rawParse);
    std::printf("ratio all() on one thread / raw parse:   %.2f\n", sequential / rawParse);
    std::printf("ratio all() cold / raw parse with reads: %.2f\n", cold / rawColdWithReads);
    std::printf("ratio decode / raw parse, one thread:    %.2f  (cost of building records)\n",
                decodeOneThread / rawParse);
    std::printf("decoder speed-up over QJsonDocument + record decode: %.2fx  (goal >= 3)\n",
                qjsonDecodeOneThread / decodeOneThread);
    std::printf("\nmemory: peak after cold all() %.0f MB; %.0f MB resident while holding all %d records "
                "(%.0f MB over the start)\n",
                afterCold.first, holding.second, corpus.meetings, holding.second - before.second);
    std::printf("peak resident over the whole run: %.0f MB\n", memoryMB().first);
    return 0;
}
