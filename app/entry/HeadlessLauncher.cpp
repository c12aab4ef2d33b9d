// The part of the launcher that needs no desktop libraries: "doduvadiv --mcp"
// starts in a few milliseconds instead of loading the widget and web stacks.
#include "Launcher.h"

#include "AppInfo.h"
#include "base/AppPaths.h"
#include "mcpserver/DoduvadivMCP.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace doduvadiv::app {

namespace {

void silentMessageHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

QString selfPath() {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.symLinkTarget();
}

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
    return 0;
}

QString Launcher::desktopProgram(const QString &selfPath) {
    const QDir bin = QFileInfo(selfPath).absoluteDir();
    return QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../libexec/doduvadiv/doduvadiv-app")));
}

int Launcher::headlessMain(int argc, char **argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (wantsMCP(arguments))
        return runMCP();
    // Our own installation only: the program next to this one, never one from PATH.
    const QByteArray program = QFile::encodeName(desktopProgram(selfPath()));
    ::execv(program.constData(), argv);
    std::fprintf(stderr, "doduvadiv: can't start %s: %s\n", program.constData(), std::strerror(errno));
    return 1;
}

} // namespace doduvadiv::app
