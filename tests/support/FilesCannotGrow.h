#pragma once

#include <csignal>
#include <sys/resource.h>

namespace doduvadiv::test {

// While it lives, no file of this process grows past a few bytes: a save fails
// as on a full disk, even for root.
struct FilesCannotGrow {
    rlimit before{};
    FilesCannotGrow() {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit tiny = before;
        tiny.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FilesCannotGrow() { setrlimit(RLIMIT_FSIZE, &before); }
    FilesCannotGrow(const FilesCannotGrow &) = delete;
    FilesCannotGrow &operator=(const FilesCannotGrow &) = delete;
};

} // namespace doduvadiv::test
