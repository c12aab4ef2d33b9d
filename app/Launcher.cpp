#include "Launcher.h"

#include "AppInfo.h"
#include "mcp/MCPPool.h"
#include "mcpserver/DoduvadivMCP.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

namespace doduvadiv::app {

namespace {

void silentMessageHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

void printUsage(QTextStream &out) {
    out << "Doduvadiv " << versionString() << " - a desktop meeting copilot\n"
        << "\n"
        << "Usage: doduvadiv [option]\n"
        << "\n"
        << "  --help       show this text\n"
        << "  --version    print the version\n"
        << "  --mcp        serve the stored meetings, tasks, glossary, documents and spaces\n"
        << "               read-only to another AI application (MCP over standard input/output)\n"
        << "\n"
        << "The tray application is not built yet; this build offers the options above.\n";
}

} // namespace

bool Launcher::wantsMCP(const QStringList &arguments) { return arguments.contains(QStringLiteral("--mcp")); }

QString Launcher::mcpVersion() {
    const QString version = versionString();
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

int Launcher::main(int argc, char **argv, void (*beforeApplication)()) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return wantsMCP(arguments) ? runMCP() : runApp(argc, argv, beforeApplication);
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
    const DoduvadivMCP server(mcpVersion());
    server.serve(STDIN_FILENO, protocolOut);
    ::close(protocolOut);
    return 0;
}

int Launcher::runApp(int argc, char **argv, void (*beforeApplication)()) {
    if (beforeApplication)
        beforeApplication();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Doduvadiv"));
    QCoreApplication::setApplicationName(QStringLiteral("Doduvadiv"));
    QCoreApplication::setApplicationVersion(versionString());
    // No MCP server child outlives the application.
    MCPPool::closeAllWhenQuitting();

    // "--mcp" was decided on the raw arguments before this point; the parser
    // only knows it so that help lists it.
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("show this text"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("print the version"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(QCommandLineOption(QStringLiteral("mcp"), QStringLiteral("MCP server")));

    QTextStream out(stdout);
    if (!parser.parse(app.arguments()) || !parser.positionalArguments().isEmpty()) {
        QTextStream err(stderr);
        const QString problem = parser.errorText().isEmpty()
                                    ? QStringLiteral("unknown argument ") + parser.positionalArguments().value(0)
                                    : parser.errorText();
        err << "doduvadiv: " << problem << "\n";
        printUsage(err);
        return 2;
    }
    if (parser.isSet(version)) {
        out << "doduvadiv " << versionString() << "\n";
        return 0;
    }
    printUsage(out);
    return 0;
}

} // namespace doduvadiv::app
