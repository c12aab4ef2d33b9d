#pragma once

// A benchmark's account server in a child process of its own, so the
// server's work is not counted on the model's thread: the program started
// again with `--serve`, which prints the server's address and more words on
// one line and serves until killed.

#include "net/ServiceAddresses.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cstdio>

namespace doduvadiv::bench {

// Starts the child and makes its address the account server's; the words it
// printed, or none when it did not start or said something else.
inline QStringList serveInChild(QProcess &process, qsizetype words) {
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    if (!process.waitForReadyRead(30000)) {
        std::fprintf(stderr, "the account server did not start\n");
        return {};
    }
    const QStringList served = QString::fromUtf8(process.readLine()).trimmed().split(u' ');
    if (served.size() != words) {
        std::fprintf(stderr, "the account server said: %s\n", qPrintable(served.join(u' ')));
        return {};
    }
    ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, served[0]);
    return served;
}

} // namespace doduvadiv::bench
