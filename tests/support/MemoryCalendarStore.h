#pragma once

#include "calendar/CalendarStore.h"
#include "calendar/UpcomingMeeting.h"

#include <QTimer>

namespace doduvadiv::test {

// A calendar database held in memory, for the rules above the store (the
// desktop's real one is exercised by the calendar integration tests).
class MemoryCalendarStore : public CalendarStore {
public:
    Authorization access = Authorization::FullAccess;
    bool grantOnRequest = true;
    std::vector<Calendar> calendarList;
    std::vector<Event> eventList;
    std::function<void()> onChange;
    int watchCalls = 0;
    int refreshes = 0;
    int requests = 0;
    int reads = 0;
    // False: reads come back as from a calendar that could not be reached.
    bool reachable = true;
    // The last range asked for.
    QDateTime lastFrom, lastTo;
    QStringList lastCalendars;

    Authorization authorization() const override { return access; }
    QCoro::Task<bool> requestAccess() override {
        ++requests;
        if (access != Authorization::FullAccess && grantOnRequest)
            access = Authorization::FullAccess;
        co_return access == Authorization::FullAccess;
    }
    std::vector<Calendar> calendars() const override {
        return access == Authorization::FullAccess ? calendarList : std::vector<Calendar>();
    }
    Occurrences events(const QDateTime &from, const QDateTime &to, const QStringList &ids) const override {
        auto *self = const_cast<MemoryCalendarStore *>(this);
        self->lastFrom = from;
        self->lastTo = to;
        self->lastCalendars = ids;
        ++self->reads;
        Occurrences out;
        if (access != Authorization::FullAccess)
            return out;
        out.complete = reachable;
        for (const QString &id : ids)
            for (const Event &e : eventList)
                if (reachable && e.calendarID == id && e.start < to && e.end > from)
                    out.events.push_back(e);
        return out;
    }
    void watch(std::function<void()> callback) override {
        ++watchCalls;
        onChange = std::move(callback);
    }
    void refreshSources() override { ++refreshes; }
    std::optional<QSet<QString>> lastChange() const override { return changedCalendars; }

    // A change as the database would announce it: of anything, or only of
    // the events of some calendars.
    std::optional<QSet<QString>> changedCalendars;
    void changed(std::optional<QSet<QString>> calendars = std::nullopt) {
        changedCalendars = std::move(calendars);
        if (onChange)
            onChange();
    }
};

// The calendar tests' fixed "now": a Monday morning.
inline const QDateTime calendarNow(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

inline CalendarStore::Calendar calendar(const QString &id, const QString &title, const QString &account,
                                        const QString &email = {}) {
    return {.id = id, .title = title, .account = account, .colour = QStringLiteral("#3465a4"), .email = email};
}

// One occurrence titled `uid`, `fromMinutes` after calendarNow.
inline CalendarStore::Event occurrence(const QString &uid, const QString &calendarID, double fromMinutes,
                                       double minutes = 30) {
    CalendarStore::Event e;
    e.itemIdentifier = QStringLiteral("src:") + uid;
    e.calendarID = calendarID;
    e.title = uid;
    e.start = calendarNow.addMSecs(qint64(fromMinutes * 60'000));
    e.end = e.start.addMSecs(qint64(minutes * 60'000));
    return e;
}

inline QStringList titles(const std::vector<UpcomingMeeting> &meetings) {
    QStringList out;
    for (const UpcomingMeeting &m : meetings)
        out.append(m.title);
    return out;
}

} // namespace doduvadiv::test
