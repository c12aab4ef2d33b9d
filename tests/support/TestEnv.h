#pragma once

#include "net/ProcessRunner.h"
#include "records/Keychain.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace doduvadiv::test {

// A private data root (the shared event log on it), private settings and a
// private Keychain service for one test, restored when it goes out of scope.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv &) = delete;
    TestEnv &operator=(const TestEnv &) = delete;

    QString root() const;          // DODUVADIV_DATA_DIR
    QString configHome() const;    // XDG_CONFIG_HOME
    QString path(const QString &relative) const; // inside the data root
    QString keychainService() const { return m_service; }
    // The first workspace's items, under that service.
    Keychain keychain() const { return Keychain(std::nullopt); }
    // Children run in the data root, as the app runs them in its workspace's folder.
    ProcessRunner runner() const { return ProcessRunner(root()); }
    QString tempDir() const { return m_dir.path(); }

    // Writes bytes to a file of the data root (creating folders).
    void writeFile(const QString &relative, const QByteArray &bytes) const;
    QByteArray readFile(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QString m_service;
    QByteArray m_saved[4];
    bool m_had[4];
};

// Path of a fake command-line tool built with the tests.
QString fakeProgram(const QString &name);
// Path of the doduvadiv executable.
QString appProgram();
// Folder holding the pinned npm peers (node_modules and the tests/peers
// scripts), installed by the ctest fixture "peers" (scripts/install-peers).
QString peersDirectory();

// How many processes of this machine hold `marker` in their command line
// (a test's own children, marked by a unique argument).
int processesWith(const QString &marker);
// The live (not zombie) child processes of this process whose command is node.
QList<qint64> nodeChildren();

// Whether every child process of this test process has ended and been
// reaped: a tool given up on is asked to end, and what runs it is freed once
// it has.
bool noChildProcesses();

// Whether scripts/with-services promised this service ("keyring", "pulse",
// "desktop" for the programs the X11 and notification tests start) to the
// tests it runs (DODUVADIV_SERVICES).
bool servicePromised(const QString &service);

} // namespace doduvadiv::test

// For a test that needs a service which is not there: under scripts/with-services
// (make test), which promised it, that is a failure; a test binary run by hand
// skips with the message, or fails with it when run as
// `DODUVADIV_SERVICES=desktop build/tests/...` (or under scripts/with-services).
#define DODUVADIV_SKIP_UNLESS_PROMISED(service, message)                                                            \
    do {                                                                                                             \
        if (doduvadiv::test::servicePromised(QStringLiteral(service)))                                               \
            QFAIL(qPrintable(QStringLiteral("%1 (scripts/with-services promised %2)")                                \
                                 .arg(QString::fromUtf8(message), QStringLiteral(service))));                        \
        QSKIP(message);                                                                                              \
    } while (false)
