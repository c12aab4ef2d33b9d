// Memory a worker thread frees goes back to the system: the top of the
// thread's heap as it is freed (after big blocks came and went, which used to
// raise glibc's trim threshold out of reach), and the free blocks inside it
// on a give-back; and threads share a few arenas.
#include "support/TestMain.h"
#include "base/FreedMemory.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <thread>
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
        const double before = residentMiB();
        double held = 0;
        void *pin = nullptr;
        std::thread([&] {
            // A big block freed first: glibc raised its trim threshold to twice its size.
            void *big = std::malloc(30u << 20);
            std::memset(big, 1, 30u << 20);
            std::free(big);
            std::vector<void *> all;
            for (std::size_t i = 0; i < blocks; ++i) {
                all.push_back(std::malloc(blockSize));
                std::memset(all.back(), 1, blockSize);
            }
            if (pinned)
                pin = std::malloc(64);
            held = residentMiB();
            for (void *p : all)
                std::free(p);
        }).join();
        QVERIFY2(held - before > 32, qPrintable(QString::number(held - before)));
        if (pinned)
            FreedMemory::giveBack();
        const double after = residentMiB();
        std::free(pin);
        QVERIFY2(after - before < 12, qPrintable(QStringLiteral("%1 MiB before, %2 held, %3 after").arg(before).arg(held).arg(after)));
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
