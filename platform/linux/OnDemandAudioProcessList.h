#pragma once

#include "audio/AudioProcessList.h"

#include <QFuture>
#include <QObject>
#include <memory>

namespace doduvadiv {

// The sound server's list of programs playing and recording, its client
// libraries loaded on the thread pool when the list is first watched or read
// (the "sound" BackendModule). Until then it reads as a sound server that has
// not connected yet: reads wait for the module, nothing is watched. A module
// that cannot be loaded reads as an unreachable server (empty lists, and
// logged). Created and read on one thread, which also receives the notices.
class OnDemandAudioProcessList : public QObject, public AudioProcessList {
    Q_OBJECT

public:
    OnDemandAudioProcessList();
    ~OnDemandAudioProcessList() override;

    QCoro::Task<std::vector<AudioProcess>> running(Direction direction) override;
    void watchChanges(std::function<void()> changed) override;
    bool isWatching() const override;

    static QString moduleName() { return QStringLiteral("sound"); }

private:
    // Starts mapping the module on the pool, once.
    void load();
    // Makes the real list once the module is mapped (this thread).
    void adopt();

    QFuture<void> m_loading;
    std::unique_ptr<AudioProcessList> m_list;
    bool m_unavailable = false;
    std::function<void()> m_changed;
};

} // namespace doduvadiv
