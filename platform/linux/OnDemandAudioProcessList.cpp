/*
 * Forwards to a process list that the sound backend makes once its module is mapped. load() starts
 * the mapping on the background pool, and adopt() then makes the list on this object's thread,
 * called by the future's continuation or by a running() that was waiting, whichever comes first.
 * The callback is kept in m_changed, so a watch set early reaches the list when it is made.
 */
#include "OnDemandAudioProcessList.h"

#include "BackendModule.h"
#include "Backends.h"
#include "base/ThreadPools.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv {

OnDemandAudioProcessList::OnDemandAudioProcessList() = default;

OnDemandAudioProcessList::~OnDemandAudioProcessList() = default;

void OnDemandAudioProcessList::load() {
    if (m_list || m_unavailable || m_loading.isValid())
        return;
    m_loading = QtConcurrent::run(&ThreadPools::background(), [] { BackendModule::load(moduleName()); });
    m_loading.then(this, [this] { adopt(); });
}

void OnDemandAudioProcessList::adopt() {
    if (m_list || m_unavailable)
        return;
    if (auto *backend = BackendModule::backend<SoundBackend>(moduleName()))
        m_list = backend->makeProcessList();
    m_unavailable = !m_list;
    // The real list tells its own start of watching through the function.
    if (m_list && m_changed)
        m_list->watchChanges(m_changed);
}

QCoro::Task<std::vector<AudioProcess>> OnDemandAudioProcessList::running(Direction direction) {
    if (!m_list && !m_unavailable) {
        QPointer<OnDemandAudioProcessList> self(this);
        load();
        // The await consumes a copy: the member has to stay for the check in load() and for other
        // readers that wait on the same mapping.
        QFuture<void> loading = m_loading;
        co_await std::move(loading);
        if (!self)
            co_return {};
        adopt();
    }
    if (!m_list)
        co_return {};
    co_return co_await m_list->running(direction);
}

void OnDemandAudioProcessList::watchChanges(std::function<void()> changed) {
    m_changed = changed;
    if (m_list)
        m_list->watchChanges(std::move(changed));
    else if (m_changed)
        load();
}

bool OnDemandAudioProcessList::isWatching() const { return m_list && m_list->isWatching(); }

} // namespace doduvadiv
