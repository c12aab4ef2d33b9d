#include "base/FreedMemory.h"

#include "base/ThreadPools.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace doduvadiv::FreedMemory {

#if defined(__GLIBC__)
namespace {
// glibc raises its thresholds as big blocks are freed (a speech decoder's
// arrays), up to a 64 MiB trim threshold: the free top of a worker thread's
// heap then never goes back, and malloc_trim does not reach it. Fixed
// thresholds bound what a thread keeps free at its top. Blocks up to 32 MiB
// come from the heaps and are reused: mapped of their own, each was fresh
// zeroed pages and an unmap (image, stream and sync work up to 2x slower).
// A trim of 16 MiB, not less: a shown page's few-MiB blocks, freed at the top
// of the main thread's heap, otherwise went back and came back zeroed at the
// next showing (an artifact selected, 1.4-1.9x the CPU). What this keeps
// free at rest a give-back cuts (every heap's top).
constexpr int mmapThreshold = 32 << 20;
constexpr int trimThreshold = 16 << 20;
// glibc gives every new thread an arena of its own, up to 8 per processor,
// and keeps each for good: pool threads come and go, and after a first start
// on 1,500 meetings some 80 arenas each held a free top and the scattered
// free space of the records decoded there (a give-back returns only whole
// free pages, and never a thread's top).
// With 8 the first start rests about 10 MiB lower; the parallel read of the
// meetings is as fast (bench/app_shell --with-meetings side by side).
constexpr int arenaLimit = 8;
[[maybe_unused]] const bool thresholdsFixed = [] {
    return mallopt(M_MMAP_THRESHOLD, mmapThreshold) == 1 && mallopt(M_TRIM_THRESHOLD, trimThreshold) == 1 &&
           mallopt(M_ARENA_MAX, arenaLimit) == 1;
}();

// malloc_trim gives back the free pages among a heap's blocks, but never
// the free top of a thread's heap: glibc cuts that only as a block of its
// arena is freed, and only down to the trim threshold, so up to 16 MiB stay
// in each arena (with 4 MiB, 10-15 MiB in all after a first start on 1,500
// meetings).
// With the threshold lowered for a moment, threads that each free a block
// in an arena of their own cut every such top. They run at once, so each
// is given a different arena (one no thread uses, then each in turn).
constexpr int topKept = 128 << 10;
constexpr std::size_t cutBlock = 256 << 10; // freed, it reaches glibc's trim of the top
void cutThreadTops() {
    constexpr int count = arenaLimit + 2;
    mallopt(M_TRIM_THRESHOLD, topKept);
    std::latch together(count);
    std::vector<std::thread> threads;
    threads.reserve(count);
    try {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&together] {
                together.arrive_and_wait();
                // Through a volatile pointer: the pair is not optimised away.
                void *volatile block = std::malloc(cutBlock);
                std::free(block);
            });
    } catch (const std::system_error &) {
        // Fewer threads than planned: the others need not wait for them.
        together.count_down(count - std::ptrdiff_t(threads.size()));
    }
    for (std::thread &t : threads)
        t.join();
    mallopt(M_TRIM_THRESHOLD, trimThreshold);
}
} // namespace
#endif

bool giveBack() {
#if defined(__GLIBC__)
    cutThreadTops();
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

void giveBackSoon() {
    // Set from the first request until its give-back starts: the requests in
    // between join it, so a steady trickle of them cannot put it off.
    static std::atomic<bool> due{false};
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || due.exchange(true))
        return;
    // The timer lives on the application's thread, whichever thread asked.
    QMetaObject::invokeMethod(
        app,
        [] {
            QTimer::singleShot(soonPause, QCoreApplication::instance(), [] {
                due = false;
                ThreadPools::background().start([] { giveBack(); });
            });
        },
        Qt::QueuedConnection);
}

} // namespace doduvadiv::FreedMemory
