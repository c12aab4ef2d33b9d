#pragma once

#include "model/workspace/Workspace.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/TaskHandle.h"
#include "calendar/CalendarService.h"
#include "calendar/GoogleEventsCache.h"
#include "calendar/UpcomingMeeting.h"
#include "records/MeetingRecord.h"
#include "records/WorkItem.h"
#include "telemetry/TelemetrySink.h"

#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace doduvadiv {

class AccountSession;

class AppSettings;
class MeetingList;
class ProviderSettings;
class Runners;
class SourcesAndServers;
class WorkspaceData;

// The app model's calendar: keeps the upcoming meetings current from the
// desktop's calendar and, through a language model's calendar connector,
// from a hosted calendar (kept in "google-calendar.json"); learns the user's
// own addresses; and offers the meetings of a space, the related past
// meetings and tasks of a meeting, and the preparation question. Main thread.
class AppModelCalendar : public QObject {
    Q_OBJECT

public:
    // The last accepted connector read.
    struct GoogleRead {
        QString account;
        std::vector<UpcomingMeeting> events;
        QDateTime at;
        QDateTime until;
        bool operator==(const GoogleRead &) const = default;
    };
    // One connector read's answer.
    struct Lookup {
        std::optional<QString> account;
        std::vector<UpcomingMeeting> events;
    };
    struct Related {
        std::vector<MeetingRecord> meetings;
        std::vector<WorkItem> tasks;
    };

    struct Neighbours {
        Workspace workspace;
        std::shared_ptr<CalendarService> calendar;
        QString cachePath; // "google-calendar.json" of the workspace folder
        QTimeZone zone = QTimeZone::systemTimeZone();
        // The signed-in account's address is one of the user's own.
        const AccountSession *account = nullptr;
    };

    static constexpr double minimumInterval = 600;   // seconds between unforced refreshes
    static constexpr double googleReadFresh = 1800;  // a saved connector read this old is still used
    static inline const QString sourceCalendar = QStringLiteral("Calendar");
    static inline const QString sourceBoth = QStringLiteral("Calendar + Google");
    static inline const QString sourceGoogle = QStringLiteral("Google Calendar");
    static inline const QString accessNote =
        QStringLiteral("Start your desktop's calendar service (evolution-data-server), or connect Google Calendar in Claude.");
    static inline const QString nothingNote = QStringLiteral("Nothing on your calendar in the next week.");
    // Addresses under this host are calendars the hosted service made, not people.
    static inline const QString generatedCalendarHost = QStringLiteral("calendar.google.com");

    explicit AppModelCalendar(Neighbours neighbours, QObject *parent = nullptr);

    const std::vector<UpcomingMeeting> &upcoming() const { return m_upcoming; }
    const std::vector<UpcomingMeeting> &upcomingAhead() const { return m_upcomingAhead; }
    const QString &upcomingSource() const { return m_upcomingSource; }
    const std::optional<GoogleRead> &googleEvents() const { return m_googleEvents; }
    std::optional<int> doubtedGoogleRead() const { return m_doubtedGoogleRead; }
    const std::optional<QString> &upcomingNote() const { return m_upcomingNote; }
    bool loadingUpcoming() const { return m_loadingUpcoming; }
    bool checkingGoogleCalendar() const { return m_checkingGoogleCalendar; }
    const std::optional<QDateTime> &upcomingLoadedAt() const { return m_upcomingLoadedAt; }
    CalendarService &calendarService() const { return *m_n.calendar; }
    const QTimeZone &zone() const { return m_n.zone; }
    // The running refresh (done when none), for tests and quitting.
    const TaskHandle &refreshTask() const { return m_refresh; }

    void refreshUpcoming(bool force);
    // Puts meetings in place of the calendar's (the demo, which never refreshes).
    void showUpcoming(std::vector<UpcomingMeeting> meetings);
    void showCalendarEvents(const QDateTime &until);
    // Adds a meeting at the end of the upcoming list (a test event of a launch argument).
    void addUpcoming(const UpcomingMeeting &event);
    std::vector<UpcomingMeeting> calendarEvents(const QDateTime &until) const;
    bool googleReadDoubtful(const std::optional<std::vector<UpcomingMeeting>> &mac) const;
    void reloadCalendarEvents();
    void learnMyEmails();
    void loadSavedGoogleEvents();
    void saveGoogleEvents() const;
    void noteIfNothingUpcoming();
    QCoro::Task<std::optional<Lookup>> googleCalendarLookup(QDateTime until);
    // Calendar accounts the user classified as a whole (lower-cased name → work).
    QHash<QString, bool> accountKinds() const;
    std::vector<UpcomingMeeting> upcoming(const std::optional<QString> &space) const;
    Related related(const UpcomingMeeting &event) const;
    // Asks the preparation question in a fresh Ask chat.
    void prep(const UpcomingMeeting &event);
    // The preparation question for a meeting.
    QString prepQuestion(const UpcomingMeeting &event) const;

Q_SIGNALS:
    // A question about the meeting for a fresh Ask chat (the current one is filed first).
    void askWanted(const QString &question, const UpcomingMeeting &event);
    void upcomingChanged();
    void upcomingSourceChanged();
    void googleEventsChanged();
    void upcomingNoteChanged();
    void loadingUpcomingChanged();
    void checkingGoogleCalendarChanged();
    void upcomingLoadedAtChanged();

private:
    QCoro::Task<void> runRefresh(QDateTime until, bool force);
    QDateTime now() const { return m_n.workspace.clock->now(); }
    void write(const QString &line) const; // to the event log
    void setLoading(bool on);
    void setChecking(bool on);
    void setNote(std::optional<QString> note);
    void setLoadedAt(QDateTime at);
    void publish(std::vector<UpcomingMeeting> next, std::vector<UpcomingMeeting> ahead, const QString &source);

    Neighbours m_n;
    std::vector<UpcomingMeeting> m_upcoming;
    std::vector<UpcomingMeeting> m_upcomingAhead;
    QString m_upcomingSource;
    std::optional<GoogleRead> m_googleEvents;
    std::optional<int> m_doubtedGoogleRead;
    std::optional<QString> m_upcomingNote;
    bool m_loadingUpcoming = false;
    bool m_checkingGoogleCalendar = false;
    std::optional<QDateTime> m_upcomingLoadedAt;
    TaskHandle m_refresh;
};

} // namespace doduvadiv
