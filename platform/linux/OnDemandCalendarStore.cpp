/*
 * Stands in for the calendar backend's store, which is made in requestAccess(), the one caller of
 * store(). That request waits for a hold to be released, then for the module to be mapped on the
 * background pool, and last passes itself on to the real store. The other calls only look at
 * m_store and give a neutral answer while it is null. A callback given to watch() early is kept
 * and handed over when the store is made.
 */
#include "OnDemandCalendarStore.h"

#include "BackendModule.h"
#include "Backends.h"
#include "base/ThreadPools.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv {

OnDemandCalendarStore::OnDemandCalendarStore(QObject *parent) : QObject(parent) {}

OnDemandCalendarStore::~OnDemandCalendarStore() = default;

CalendarStore *OnDemandCalendarStore::store() {
    if (m_store || m_unavailable)
        return m_store.get();
    auto *backend = BackendModule::backend<CalendarBackend>(moduleName());
    if (backend)
        m_store = backend->makeCalendarStore();
    // A failure is final: later calls return null above without asking for the backend again.
    m_unavailable = !m_store;
    if (m_store && m_onChange)
        m_store->watch(m_onChange);
    return m_store.get();
}

CalendarStore::Authorization OnDemandCalendarStore::authorization() const {
    if (m_store)
        return m_store->authorization();
    return m_unavailable ? Authorization::Denied : Authorization::NotDetermined;
}

void OnDemandCalendarStore::holdLoading() { m_held = true; }

void OnDemandCalendarStore::releaseLoading() {
    // The flag is cleared before the signal goes out, and a release without a hold emits nothing.
    if (std::exchange(m_held, false))
        Q_EMIT loadingReleased();
}

QCoro::Task<bool> OnDemandCalendarStore::requestAccess() {
    if (!m_store && !m_unavailable) {
        QPointer<OnDemandCalendarStore> self(this);
        if (m_held)
            co_await qCoro(this, &OnDemandCalendarStore::loadingReleased);
        // The object may have been destroyed while the coroutine was suspended, so each wait in
        // this block is followed by this check before a member is used.
        if (!self)
            co_return false;
        // Mapping the service's libraries takes a while: not on the main thread.
        auto loading = QtConcurrent::run(&ThreadPools::background(), [] { BackendModule::load(moduleName()); });
        co_await std::move(loading);
        if (!self)
            co_return false;
    }
    CalendarStore *real = store();
    if (!real)
        co_return false;
    co_return co_await real->requestAccess();
}

std::vector<CalendarStore::Calendar> OnDemandCalendarStore::calendars() const {
    return m_store ? m_store->calendars() : std::vector<Calendar>{};
}

CalendarStore::Occurrences OnDemandCalendarStore::events(const QDateTime &from, const QDateTime &to,
                                                        const QStringList &calendarIDs) const {
    return m_store ? m_store->events(from, to, calendarIDs) : Occurrences{};
}

void OnDemandCalendarStore::watch(std::function<void()> onChange) {
    m_onChange = onChange;
    if (m_store)
        m_store->watch(std::move(onChange));
}

std::optional<QSet<QString>> OnDemandCalendarStore::lastChange() const {
    return m_store ? m_store->lastChange() : std::nullopt;
}

void OnDemandCalendarStore::refreshSources() {
    if (m_store)
        m_store->refreshSources();
}

} // namespace doduvadiv
