#pragma once

#include "model/live/MeetingContext.h"
#include "model/aftercall/PeopleNotes.h"

#include "agent/AgentTool.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/Notifier.h"
#include "briefing/ContextBrief.h"
#include "briefing/MeetingBriefing.h"
#include "briefing/ToldNote.h"
#include "calendar/UpcomingMeeting.h"
#include "llm/LLMRunner.h"
#include "memory/Person.h"
#include "memory/PersonNote.h"
#include "records/ArchiveItem.h"
#include "records/JSONListStore.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

// Briefings before calendar meetings: the minute tick that announces them
// and starts at most one piece of writing (a briefing, a rewrite of stale
// talking points, or missing talking points), the writing itself, talking
// points by the tool-using agent, and slide decks for meetings the user
// presents in. The list lives in "briefings.json". Main thread; model calls
// run in the background and look the briefing up again when they return.
class Briefings : public QObject {
    Q_OBJECT

public:
    struct Related {
        std::vector<MeetingRecord> meetings;
        std::vector<WorkItem> tasks;
    };
    // What the system knows about a meeting before writing about it.
    struct Context {
        std::vector<MeetingRecord> past;
        std::vector<WorkItem> tasks;
        QStringList terms;
        QString prepared;
        std::vector<PersonNote> notes;
        QString told;
        QString context;
    };
    struct Services {
        std::shared_ptr<EventLog> log;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<Notifier> notifier;
        QString path; // "briefings.json"
        std::function<bool()> retired;
        std::function<bool()> briefMeBefore;
        std::function<bool()> setupComplete;
        std::function<bool()> isConfigured;
        std::function<bool()> isActive;
        std::function<std::vector<UpcomingMeeting>()> upcoming;
        // The calendar: access, where the list came from, the window and the refresh.
        std::function<bool()> calendarFullAccess;
        std::function<QString()> upcomingSource;
        std::function<void(const QDateTime &until)> showCalendarEvents;
        std::function<void(bool force)> refreshUpcoming;
        // The other minute checks.
        std::function<void(const QDateTime &now)> prepareUpcomingMeeting;
        std::function<Related(const UpcomingMeeting &)> related;
        std::function<const std::vector<Person> &()> people;
        std::function<std::vector<PersonNote>()> personNotes;
        std::function<UserProfile()> profile;
        std::function<std::vector<ContextBrief>()> briefs;
        std::function<std::optional<PreparedContext>()> preparedContext;
        std::function<std::vector<ToldNote>()> toldNotes;
        std::function<LLMRunnerPtr(bool research)> runner; // hints, or research
        std::function<LLMRunnerPtr()> summaryRunner;
        std::function<std::optional<PeopleNotes::AgentBackend>()> agentBackend;
        // The agent's tool set, built first when still empty.
        std::function<QCoro::Task<std::vector<AgentTool>>()> agentTools;
        std::function<std::optional<QString>()> replyLanguage;
        std::function<QHash<QString, bool>()> presentingOverrides;
        std::function<void(QHash<QString, bool>)> setPresentingOverrides; // writes the setting
        std::function<const std::vector<ArchiveItem> &()> archive;
        std::function<void(std::vector<ArchiveItem>)> setArchive; // saves "archive.json"
    };

    // Seconds.
    static constexpr qint64 keepDays = 7;
    static constexpr qint64 missingAfter = 300;
    static constexpr qint64 calendarDays = 8;
    static constexpr qsizetype toldBudget = 10'000;
    static constexpr qsizetype preparedCharacters = 2'500;
    static constexpr int briefsLimit = 3;
    static constexpr qint64 termScore = 60;
    // The talking-points agent.
    static constexpr AgentRun::Budget pointsBudget{.steps = 8, .total = 150, .summary = 20, .tools = 28, .spread = true};
    static constexpr int minimumSlides = 3;

    static inline const QString prefix = QStringLiteral("briefing-");

    explicit Briefings(Services services, QObject *parent = nullptr);

    const std::vector<MeetingBriefing> &briefings() const { return m_briefings; }
    // Replaces the list (as the screens and tests do) and saves it.
    void setBriefings(std::vector<MeetingBriefing> briefings);
    // The briefings of meetings that started in the last week.
    void load();

    // One minute tick; never suspends.
    void checkBriefings(const QDateTime &now);
    // A meeting 5 to 30 minutes away, worth deep prep, whose briefing lacks
    // talking points not yet tried for its current signature.
    std::optional<std::pair<UpcomingMeeting, MeetingBriefing>> missingTalkingPoints(const QDateTime &now) const;
    void announce(const MeetingBriefing &briefing);

    void writeBriefing(const UpcomingMeeting &event, bool refresh);
    Context briefingContext(const UpcomingMeeting &event) const;
    QString briefingSignature(const UpcomingMeeting &event) const;
    // Related meetings and tasks change only with the meeting and task lists:
    // the signature's ids are kept per title and attendees until then.
    void invalidateRelated() { m_relatedIDs.clear(); }
    static QString localBriefing(const std::vector<MeetingRecord> &past, const std::vector<WorkItem> &tasks,
                                 const QStringList &terms);

    QCoro::Task<void> writeTalkingPoints(UpcomingMeeting event, QDateTime createdAt, QString context);
    bool isPresenting(const QString &eventID) const;
    void setPresenting(const QString &eventID, bool presenting);
    std::optional<MeetingBriefing> briefing(const QString &eventID) const;
    void writeSlides(const QString &eventID);

    const QSet<QString> &writingBriefing() const { return m_writingBriefing; }
    const QSet<QString> &refiningBriefing() const { return m_refiningBriefing; }
    const QSet<QString> &writingSlides() const { return m_writingSlides; }
    const QSet<QString> &talkingPointsTried() const { return m_talkingPointsTried; }

Q_SIGNALS:
    void briefingsChanged();
    void workChanged(); // one of the in-progress sets
    void briefingWritten(const QString &eventID);
    void talkingPointsEnded(const QString &eventID, bool stored);
    void slidesEnded(const QString &eventID, bool written);

private:
    QCoro::Task<void> writeBriefingTask(UpcomingMeeting event, bool refresh, Context context, QString prompt,
                                        QString signature, LLMRunnerPtr runner);
    QCoro::Task<void> missingTask(UpcomingMeeting event, QDateTime createdAt);
    QCoro::Task<void> slidesTask(QString eventID, LLMRunnerPtr runner, QString prompt, MeetingBriefing copy);
    std::optional<std::pair<UpcomingMeeting, MeetingBriefing>>
    missingTalkingPoints(const QDateTime &now, const std::function<QString(const UpcomingMeeting &)> &signatureOf) const;
    void publish(std::vector<MeetingBriefing> briefings);
    void setWork(QSet<QString> &set, const QString &id, bool on);
    std::optional<UpcomingMeeting> upcomingByID(const QString &id) const;
    QDateTime now() const { return m_s.clock->now(); }
    bool retired() const { return m_s.retired && m_s.retired(); }

    QStringList relatedIDs(const UpcomingMeeting &event) const;

    Services m_s;
    JSONListStore<MeetingBriefing> m_store;
    mutable QHash<QString, QStringList> m_relatedIDs;
    std::vector<MeetingBriefing> m_briefings;
    QSet<QString> m_writingBriefing;
    QSet<QString> m_refiningBriefing;
    QSet<QString> m_writingSlides;
    QSet<QString> m_talkingPointsTried;
};

} // namespace doduvadiv
