// The part of the launcher that needs no desktop libraries: the MCP server of
// "doduvadiv --mcp" (its module, app/entry/module) loads no widget or web stack.
#include "Launcher.h"

#include "AppInfo.h"
#include "base/AppPaths.h"
#include "mcpserver/DoduvadivMCP.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace doduvadiv::app {

namespace {

void silentMessageHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

#if defined(__GLIBC__)
// A thread's heap grows by what it needs plus this, in address space only
// (pages are touched as they are used). By default it grows 128 KiB at a
// time, and with the 1 MiB trim threshold shrinks back as often: a first
// call's pool threads, decoding every meeting at once, then made some 2,000
// mprotect calls that queue on the process's memory-map lock, each holding
// an arena lock meanwhile (a quarter of that call's time, bench/mcp_server).
// 16 MiB stops the cycling; the server rests about 2 MiB higher.
constexpr int heapGrowth = 16 << 20;
#endif

} // namespace

bool Launcher::wantsMCP(const QStringList &arguments) { return arguments.contains(QStringLiteral("--mcp")); }

QString Launcher::mcpVersion() {
    const QString version = versionString();
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

int Launcher::runMCP() {
    // Standard output carries protocol lines only. Keep our own handle on it and
    // send everything else any code might print (Qt's messages, stray library
    // output) to /dev/null, standard error included.
    qInstallMessageHandler(silentMessageHandler);
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, heapGrowth);
#endif
    const int protocolOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    if (protocolOut < 0)
        return 0;
    // The workspace the settings name now; the server stays on it.
    const DoduvadivMCP server(mcpVersion(), AppPaths::supportDirectory(AppPaths::savedWorkspace()));
    server.serve(STDIN_FILENO, protocolOut);
    ::close(protocolOut);
    // Every reply is written and nothing else is: the process ends here,
    // without taking apart the meetings it kept (some 60 ms after a first
    // search) or waiting for the words still being taken in the background.
    std::_Exit(0);
}

} // namespace doduvadiv::app
