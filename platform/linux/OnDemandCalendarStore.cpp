#include "OnDemandCalendarStore.h"

#include "BackendModule.h"
#include "Backends.h"
#include "base/ThreadPools.h"

#include <QCoro/QCoroFuture>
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

QCoro::Task<bool> OnDemandCalendarStore::requestAccess() {
    if (!m_store && !m_unavailable) {
        // Mapping the service's libraries takes a while: not on the main thread.
        QPointer<OnDemandCalendarStore> self(this);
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
