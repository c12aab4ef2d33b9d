#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace doduvadiv::test {

// While it lives, a read-only folder refuses writes on the calling thread
// even when the tests run as root (as CI does): root's permission override
// leaves the thread's effective capabilities and comes back afterwards.
// Capabilities are per thread, so only work done on this thread is held to
// the folder's mode. A no-op for any other user.
class FolderPermissionsApply {
public:
    FolderPermissionsApply() {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = ::syscall(SYS_capset, &header, lowered) == 0;
    }
    ~FolderPermissionsApply() {
        if (!m_active)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &header, m_saved);
    }
    FolderPermissionsApply(const FolderPermissionsApply &) = delete;
    FolderPermissionsApply &operator=(const FolderPermissionsApply &) = delete;

private:
    __user_cap_data_struct m_saved[2] = {};
    bool m_active = false;
};

} // namespace doduvadiv::test
