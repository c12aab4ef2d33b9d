#pragma once

#include "calendar/CalendarStore.h"

#include <QObject>
#include <memory>

namespace doduvadiv {

// The desktop's calendar service, its libraries loaded with the first access
// request (the "calendar" BackendModule, mapped on the thread pool). Until
// then it answers as a calendar store that has not been asked: access not
// determined, no calendars, no events. A module that cannot be loaded counts
// as access denied (and is logged). Main thread.
class OnDemandCalendarStore : public QObject, public CalendarStore {
    Q_OBJECT

public:
    explicit OnDemandCalendarStore(QObject *parent = nullptr);
    ~OnDemandCalendarStore() override;

    Authorization authorization() const override;
    QCoro::Task<bool> requestAccess() override;
    std::vector<Calendar> calendars() const override;
    Occurrences events(const QDateTime &from, const QDateTime &to, const QStringList &calendarIDs) const override;
    void watch(std::function<void()> onChange) override;
    std::optional<QSet<QString>> lastChange() const override;
    void refreshSources() override;

    static QString moduleName() { return QStringLiteral("calendar"); }

    // Held, an access request maps nothing until the hold is released: a
    // start keeps the libraries' mapping (some 10 ms of a processor) off the
    // processors that draw its first window.
    void holdLoading();
    void releaseLoading();

Q_SIGNALS:
    void loadingReleased();

private:
    // The real store, made once the module is loaded (main thread).
    CalendarStore *store();

    std::unique_ptr<CalendarStore> m_store;
    bool m_unavailable = false;
    bool m_held = false;
    std::function<void()> m_onChange;
};

} // namespace doduvadiv
