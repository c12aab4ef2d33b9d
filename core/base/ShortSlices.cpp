#include "base/ShortSlices.h"

#include <cerrno>
#include <cstdint>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace doduvadiv::ShortSlices {

namespace {
// The kernel's own slice is 2.8-3 ms on a machine of 8 or more processors;
// a keystroke's frame is 1-6 ms of work.
constexpr std::uint64_t sliceNs = 500'000;

// The kernel's struct sched_attr (linux/sched/types.h clashes with glibc's sched.h).
struct Attributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime, deadline, period;
};
constexpr std::uint64_t keepPolicy = 0x08; // SCHED_FLAG_KEEP_POLICY
} // namespace

void askFor() {
#ifdef SYS_sched_setattr
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        return;
    Attributes attributes{};
    attributes.size = sizeof attributes;
    attributes.flags = keepPolicy;
    attributes.nice = nice;
    attributes.runtime = sliceNs;
    syscall(SYS_sched_setattr, 0, &attributes, 0u);
#endif
}

} // namespace doduvadiv::ShortSlices
