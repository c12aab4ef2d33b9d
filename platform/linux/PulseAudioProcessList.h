#pragma once

#include "audio/AudioProcessList.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

namespace doduvadiv {

// Which programs record (source-outputs) and play (sink-inputs), asked of the
// PulseAudio server (or PipeWire's PulseAudio service). Reads run on a worker
// thread of their own, so a server that accepts and never answers costs the
// caller nothing but a late, empty list (after about a second for the
// connection and a second for the read); the list comes back on the caller's
// thread. The connection is kept between reads and made again after the
// server went away. Changes are followed through the server's subscription
// events on a connection of their own, whose thread sleeps until the server
// speaks; while that connection is down, every read tries it again. Created
// and read on one thread, which also receives the change notices.
class PulseAudioProcessList : public AudioProcessList {
public:
    PulseAudioProcessList();
    ~PulseAudioProcessList() override;
    PulseAudioProcessList(const PulseAudioProcessList &) = delete;
    PulseAudioProcessList &operator=(const PulseAudioProcessList &) = delete;

    QCoro::Task<std::vector<AudioProcess>> running(Direction direction) override;
    void watchChanges(std::function<void()> changed) override;
    bool isWatching() const override;

    // Whether the last finished read reached the server.
    bool isConnected() const;

    class Connection; // the worker's side: PulseAudio objects used on the worker only
    class Watcher;    // the subscription, on its own PulseAudio thread

private:
    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<QObject> m_notices; // lives on the owner's thread; notices are queued to it
    std::function<void()> m_changed;
    std::unique_ptr<Watcher> m_watcher;
};

} // namespace doduvadiv
