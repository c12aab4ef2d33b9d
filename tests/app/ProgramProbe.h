#pragma once

#include "host/SingleInstance.h"
#include "support/TestEnv.h"

#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QThread>

#include <sys/socket.h>

namespace doduvadiv::test {

// The environment the real program runs in for a test: its data root and
// settings, no display.
inline QProcessEnvironment programEnvironment(const TestEnv &env) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DODUVADIV_DATA_DIR", env.root());
    environment.insert("XDG_CONFIG_HOME", env.configHome());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// The pid of the process serving the data root's instance socket, once one
// answers a hand-over ("ok"): its event loop runs. 0 when none does within
// about 20 s. The probe never becomes the first instance itself.
inline qint64 socketOwner(const QString &root) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        qint64 owner = 0;
        QThread *thread = QThread::create([&] {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::socketPath(root));
            if (!socket.waitForConnected(500))
                return;
            ucred peer{};
            socklen_t size = sizeof(peer);
            if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
                return;
            socket.write("{\"arguments\":[]}\n");
            socket.waitForBytesWritten(500);
            if (socket.waitForReadyRead(2000) && socket.readAll().startsWith("ok"))
                owner = peer.pid;
        });
        thread->start();
        thread->wait();
        delete thread;
        if (owner)
            return owner;
        QThread::msleep(200);
    }
    return 0;
}

} // namespace doduvadiv::test
