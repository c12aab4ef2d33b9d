#pragma once

#include "calendar/CalendarStore.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace doduvadiv {

// The desktop's calendar service (Evolution Data Server) through libecal: its
// source registry answers on the session bus, so it serves the online
// accounts' calendars too. Access means the registry answered. Changes come
// from one view per calendar (made and heard on a GLib thread of the store's
// own) and the registry's signals (through Qt's GLib event dispatcher),
// coalesced into one notice, which comes once the calendars it names were
// read again on the thread pool. Calendars connect off the main thread
// within a time limit; one that does not answer is skipped (and logged) and
// tried again later; a connected calendar's first read is made on the
// thread pool. Main thread.
class EdsCalendarStore : public QObject, public CalendarStore {
    Q_OBJECT

public:
    explicit EdsCalendarStore(QObject *parent = nullptr);
    ~EdsCalendarStore() override;

    Authorization authorization() const override;
    QCoro::Task<bool> requestAccess() override;
    std::vector<Calendar> calendars() const override;
    Occurrences events(const QDateTime &from, const QDateTime &to, const QStringList &calendarIDs) const override;
    void watch(std::function<void()> onChange) override;
    std::optional<QSet<QString>> lastChange() const override { return m_lastChange; }
    void refreshSources() override;

    // How long a calendar may take to connect before it is skipped (10 s).
    void setConnectLimit(std::chrono::milliseconds limit);

    static constexpr std::chrono::milliseconds accessLimit{10'000};
    static constexpr std::chrono::milliseconds changeDelay{500};

Q_SIGNALS:
    // The registry request finished (either way).
    void accessAnswered();
    // Every calendar that was connecting has connected, failed or been given up on.
    void connectionsSettled();
    // Every first read of a connected calendar made on the pool has come back.
    void readsAheadLanded();

private:
    struct Impl;
    friend struct Impl;
    std::unique_ptr<Impl> d;
    QTimer m_changeTimer;
    std::function<void()> m_onChange;
    // What the coming notice covers: calendars whose view reported objects,
    // or everything once the registry or a factory spoke.
    QSet<QString> m_pendingCalendars;
    bool m_pendingAll = false;
    std::optional<QSet<QString>> m_lastChange;
};

} // namespace doduvadiv
