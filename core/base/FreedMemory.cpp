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
// heap then never goes back, and malloc_trim does not reach it (it returns
// only free blocks inside a thread's heap). Fixed thresholds bound what a
// thread keeps free at its top to 16 MiB. Blocks up to 32 MiB (glibc's own
// ceiling for its moving threshold) come from the heaps and are reused:
// mapped of their own, each was fresh zeroed pages and an unmap, and image,
// stream and sync work ran up to 2x slower (bench/artifacts_screens, sse,
// cloud_sync). At rest and after a call the memory is as with 512 KiB and
// 1 MiB (bench/app_shell: 1.16x restart, 1.30x first start, 1.06-1.09x
// after a call); a 16 MiB trim once left 1.68x after a call, before a
// give-back cut the threads' tops. With a 4 MiB trim, the few-MiB blocks
// of a 2 MB page shown (its text, its layout) went back as each was freed
// at the top of the main thread's heap and came back as fresh zeroed pages
// at the next: an artifact selected cost 1.4-1.9x the main-thread CPU of
// glibc's own thresholds. A give-back cuts every top whatever this keeps.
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
