// "doduvadiv": the MCP server with --mcp, else the desktop program. The choice
// is made before any library beyond the C library is loaded: the desktop
// program is exec'd in place (same process, same pid) and loads its own, and
// the MCP server comes from its module (Qt Core and core, no desktop
// library). Both lie in <this program's folder>/../libexec/doduvadiv: our own
// installation only, never a program from PATH.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// <folder of this program>/../libexec/doduvadiv/<name>, or false when it does not fit.
bool besideUs(const char *name, char *out, size_t size) {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return false;
    self[length] = '\0';
    char *slash = std::strrchr(self, '/');
    if (!slash)
        return false;
    *slash = '\0';
    const int written = std::snprintf(out, size, "%s/../libexec/doduvadiv/%s", self, name);
    return written > 0 && size_t(written) < size;
}

} // namespace

int main(int argc, char **argv) {
    // Any argument, the program path included, that is exactly "--mcp".
    bool mcp = false;
    for (int i = 0; i < argc; ++i)
        mcp = mcp || std::strcmp(argv[i], "--mcp") == 0;
    char path[PATH_MAX] = "";
    if (!mcp) {
        if (besideUs("doduvadiv-app", path, sizeof path))
            ::execv(path, argv);
        std::fprintf(stderr, "doduvadiv: can't start %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    void *server = besideUs("doduvadiv-mcp.so", path, sizeof path) ? ::dlopen(path, RTLD_LAZY) : nullptr;
    using Entry = int (*)(int, char **);
    const auto entry = server ? reinterpret_cast<Entry>(::dlsym(server, "doduvadiv_mcp_main")) : nullptr;
    if (!entry) {
        const char *why = server ? ::dlerror() : (path[0] ? ::dlerror() : "no path");
        std::fprintf(stderr, "doduvadiv: can't load the MCP server %s: %s\n", path, why ? why : "unknown error");
        return 1;
    }
    return entry(argc, argv);
}
