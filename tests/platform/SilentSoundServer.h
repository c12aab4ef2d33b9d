#pragma once

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

namespace doduvadiv::test {

// A sound server that accepts connections and never says a word: what a hung
// PulseAudio looks like to its clients.
class SilentSoundServer {
public:
    SilentSoundServer() {
        m_server.listen(m_dir.path() + "/native");
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket *s = m_server.nextPendingConnection()) {
                ++m_connections;
                m_sockets.push_back(s);
            }
        });
    }
    bool isListening() const { return m_server.isListening(); }
    QString address() const { return "unix:" + m_dir.path() + "/native"; }
    int connections() const { return m_connections; }

private:
    QTemporaryDir m_dir;
    QLocalServer m_server;
    std::vector<QLocalSocket *> m_sockets; // owned by the server; kept open, never answered
    int m_connections = 0;
};

// Points this process's PulseAudio clients at another server for a while.
struct ServerOverride {
    QByteArray saved = qgetenv("PULSE_SERVER");
    bool had = qEnvironmentVariableIsSet("PULSE_SERVER");
    explicit ServerOverride(const QString &address) { qputenv("PULSE_SERVER", address.toUtf8()); }
    ~ServerOverride() {
        if (had)
            qputenv("PULSE_SERVER", saved);
        else
            qunsetenv("PULSE_SERVER");
    }
};

// Measures how freely the event loop turns: a 10 ms timer and the longest
// gap between two of its ticks.
class LoopMeter {
public:
    LoopMeter() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceLast.restart());
            ++m_ticks;
        });
        m_sinceLast.start();
        m_timer.start();
    }
    qint64 longestGapMs() const { return m_longest; }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

} // namespace doduvadiv::test
