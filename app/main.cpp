#include "AppInfo.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

void printUsage(QTextStream &out) {
    out << "Doduvadiv " << doduvadiv::app::versionString() << " - a desktop meeting copilot\n"
        << "\n"
        << "Usage: doduvadiv [option]\n"
        << "\n"
        << "  --help       show this text\n"
        << "  --version    print the version\n"
        << "\n"
        << "The tray application is not built yet; this build offers the options above.\n";
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Doduvadiv"));
    QCoreApplication::setApplicationName(QStringLiteral("Doduvadiv"));
    QCoreApplication::setApplicationVersion(doduvadiv::app::versionString());

    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--version"))) {
        out << "doduvadiv " << doduvadiv::app::versionString() << "\n";
        return 0;
    }
    for (const QString &a : args) {
        if (a != QStringLiteral("--help") && a != QStringLiteral("-h")) {
            QTextStream err(stderr);
            err << "doduvadiv: unknown option " << a << "\n";
            printUsage(err);
            return 2;
        }
    }
    printUsage(out);
    return 0;
}
