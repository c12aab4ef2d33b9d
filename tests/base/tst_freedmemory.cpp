// Memory a worker thread frees goes back to the system on a give-back: the
// top of the thread's heap (after big blocks came and went, which used to
// raise glibc's trim threshold out of reach, where a give-back does not
// reach; and a few MiB under that threshold) and the free blocks inside it,
// also when asked for again and again; and threads share a few arenas.
#include "support/TestMain.h"
#include "base/FreedMemory.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <thread>
#include <sys/resource.h>
#include <vector>

using namespace doduvadiv;

namespace {
double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

constexpr std::size_t blockSize = 16 * 1024;
constexpr std::size_t blocks = 2560; // 40 MiB: inside one heap of a thread (64 MiB)
constexpr std::size_t topBlocks = 192; // 3 MiB: under the trim threshold

struct Freed {
    double held = 0;     // resident MiB with the blocks in use
    void *pin = nullptr; // where pinned: the live block above the freed ones
};

// 40 MiB allocated and freed by a worker thread, after a big block came and
// went (which raises glibc's trim threshold); pinned, a live block above them
// keeps them off the heap's top, so that only a give-back returns them.
Freed freeInAWorker(bool pinned) {
    Freed out;
    std::thread([&] {
        void *big = std::malloc(30u << 20);
        std::memset(big, 1, 30u << 20);
        std::free(big);
        std::vector<void *> all;
        for (std::size_t i = 0; i < blocks; ++i) {
            all.push_back(std::malloc(blockSize));
            std::memset(all.back(), 1, blockSize);
        }
        out.held = residentMiB();
        // The last block comes off the heap's top, above all the others.
        if (pinned) {
            out.pin = all.back();
            all.pop_back();
        }
        for (void *p : all)
            std::free(p);
    }).join();
    return out;
}
} // namespace

class TestFreedMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("glibc's own allocator only");
#endif
    }

    void freedMemoryOfAWorkerGoesBack_data() {
        QTest::addColumn<bool>("pinned"); // a live block above the freed ones keeps them off the heap's top
        QTest::newRow("the heap's top") << false;
        QTest::newRow("inside the heap") << true;
    }
    void freedMemoryOfAWorkerGoesBack() {
        QFETCH(bool, pinned);
        // What an earlier case left free is not counted as held; a thread's
        // heap may still keep up to 4 MiB free at its top, which the blocks reuse.
        FreedMemory::giveBack();
        const double before = residentMiB();
        const Freed freed = freeInAWorker(pinned);
        QVERIFY2(freed.held - before > 24, qPrintable(QString::number(freed.held - before)));
        FreedMemory::giveBack();
        const double after = residentMiB();
        std::free(freed.pin);
        QVERIFY2(after - before < 12, qPrintable(QStringLiteral("%1 MiB before, %2 held, %3 after").arg(before).arg(freed.held).arg(after)));
    }

    // A few MiB freed at the top of a worker's heap, under the 4 MiB glibc
    // keeps there for the next blocks: a give-back returns them too.
    void aWorkersFreeTopGoesBack() {
        FreedMemory::giveBack();
        const double before = residentMiB();
        double held = 0;
        std::thread([&] {
            std::vector<void *> all;
            for (std::size_t i = 0; i < topBlocks; ++i) {
                all.push_back(std::malloc(blockSize));
                std::memset(all.back(), 1, blockSize);
            }
            held = residentMiB();
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                std::free(*it);
        }).join();
        QVERIFY2(held - before > 2, qPrintable(QString::number(held - before)));
        FreedMemory::giveBack();
        const double after = residentMiB();
        QVERIFY2(after - before < 1,
                 qPrintable(QStringLiteral("%1 MiB before, %2 held, %3 after").arg(before).arg(held).arg(after)));
    }

    // Requests coming more often than the pause (work that keeps ending)
    // share the give-back of the first rather than put it off.
    void aGiveBackSoonComesUnderSteadyRequests() {
        FreedMemory::giveBack();
        const double before = residentMiB();
        const Freed freed = freeInAWorker(true);
        const auto unpinned = qScopeGuard([&] { std::free(freed.pin); });
        // Kept by the allocator until a give-back.
        QVERIFY2(residentMiB() - before > 24, qPrintable(QString::number(residentMiB() - before)));
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, [] { FreedMemory::giveBackSoon(); });
        trickle.start(FreedMemory::soonPause / 10);
        FreedMemory::giveBackSoon();
        QTRY_VERIFY_WITH_TIMEOUT(residentMiB() - before < 12, 30000);
    }

    // A block of a few MiB freed at the top of a heap and asked for again
    // (a big page shown once more) reuses the pages it had: given back as it
    // was freed, every showing was that many fresh zeroed pages again.
    void aFewMiBFreedAtTheTopAreReused_data() {
        QTest::addColumn<bool>("worker");
        QTest::newRow("the main thread's heap") << false;
        QTest::newRow("a worker's heap") << true;
    }
    void aFewMiBFreedAtTheTopAreReused() {
        QFETCH(bool, worker);
        constexpr std::size_t size = 12u << 20;
        const auto faultsOfThisThread = [] {
            rusage use{};
            getrusage(RUSAGE_THREAD, &use);
            return long(use.ru_minflt);
        };
        long again = -1;
        const auto twice = [&] {
            void *block = std::malloc(size);
            std::memset(block, 1, size);
            std::free(block);
            const long before = faultsOfThisThread();
            block = std::malloc(size);
            std::memset(block, 2, size);
            again = faultsOfThisThread() - before;
            std::free(block);
        };
        if (worker)
            std::thread(twice).join();
        else
            twice();
        // Fresh pages would be a fault for each of its 3,072.
        QVERIFY2(again >= 0 && again < 300, qPrintable(QString::number(again)));
    }

    // Threads share a few arenas however many come and go: each arena keeps
    // its free top and scattered free space for good.
    void threadsShareAFewArenas() {
        constexpr int count = 32;
        std::vector<std::thread> threads;
        std::vector<void *> blocks(count);
        std::atomic<int> started{0};
        std::atomic<bool> release{false};
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                // All alive at once, each allocating: without a limit each gets an arena.
                blocks[std::size_t(i)] = std::malloc(4096);
                std::memset(blocks[std::size_t(i)], 1, 4096);
                ++started;
                while (!release)
                    std::this_thread::yield();
            });
        const auto joined = qScopeGuard([&] {
            release = true;
            for (std::thread &t : threads)
                t.join();
            for (void *p : blocks)
                std::free(p);
        });
        QTRY_COMPARE_WITH_TIMEOUT(started.load(), count, 20000);
        char *text = nullptr;
        std::size_t size = 0;
        FILE *out = open_memstream(&text, &size);
        QVERIFY(out);
        QCOMPARE(malloc_info(0, out), 0);
        std::fclose(out);
        const int arenas = int(QByteArray(text, qsizetype(size)).count("<heap nr="));
        std::free(text);
        QVERIFY2(arenas >= 1 && arenas <= 8, qPrintable(QString::number(arenas)));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestFreedMemory)
#include "tst_freedmemory.moc"
