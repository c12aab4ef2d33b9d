// One folder-sync pass and its commit, for tests that need a pass in a
// process of its own (killed at a random point): prints the report as one
// JSON line. Exit 0; 2 on too many deletions; 1 on any other failure.
//   syncpass --local FOLDER --cloud FOLDER [--available FOLDER]
#include "sync/CloudSync.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption local(QStringLiteral("local"), QStringLiteral("The data folder."), QStringLiteral("folder"));
    const QCommandLineOption cloud(QStringLiteral("cloud"), QStringLiteral("The shared folder."), QStringLiteral("folder"));
    const QCommandLineOption available(QStringLiteral("available"), QStringLiteral("The folder that must exist."),
                                       QStringLiteral("folder"));
    parser.addOptions({local, cloud, available});
    parser.process(app);
    if (!parser.isSet(local) || !parser.isSet(cloud)) {
        std::fputs("syncpass: --local and --cloud are required\n", stderr);
        return 1;
    }
    using doduvadiv::CloudSync;
    CloudSync engine(parser.value(local), parser.value(cloud),
                     parser.isSet(available) ? std::optional<QString>(parser.value(available)) : std::nullopt);
    try {
        const QByteArray line = engine.run(QDateTime::currentDateTimeUtc()).toJson() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        return 0;
    } catch (const CloudSync::Failure &failure) {
        std::fprintf(stderr, "syncpass: %s\n", failure.what());
        return failure.kind() == CloudSync::Failure::Kind::tooManyDeletions ? 2 : 1;
    }
}
