#pragma once

#include "model/workspace/Workspace.h"
#include "model/agent/AgentRun.h"
#include "model/meetings/PreparedContext.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/Notifier.h"
#include "briefing/MeetingBriefing.h"
#include "calendar/UpcomingMeeting.h"
#include "llm/LLMRunner.h"
#include "memory/PersonNote.h"
#include "records/JSONListStore.h"
#include "records/MeetingRecord.h"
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

class AgentSetup;
class AppModelCalendar;
class AppSettings;
class BackgroundIndex;
class PeopleNotes;
class ProviderSettings;
class Runners;
class ToldNotes;
class WorkspaceData;
class WorkspaceItems;
class WorkspaceMemory;

// Briefings before calendar meetings: the minute tick that announces them
// and starts at most one piece of writing (a briefing, a rewrite of stale
// talking points, or missing talking points), the writing itself, talking
// points by the tool-using agent, and slide decks for meetings the user
// presents in. The list lives in "briefings.json". Main thread; model calls
// run in the background and look the briefing up again when they return.
class Briefings : public QObject {
    Q_OBJECT

public:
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
    struct Neighbours {
        Workspace workspace;
        // Whether a meeting is under way: no briefing is written during one.
        std::function<bool()> meetingIsLive;
        // The upcoming meetings, the calendar's window and refresh, the related past meetings.
        AppModelCalendar *calendar;
        // What a briefing is written from: people and their notes, the profile,
        // the context briefs, the prepared context and what the user told Ask.
        const PeopleNotes *people;
        const BackgroundIndex *index;
        // The context pack prepared for the coming meeting, if any.
        std::function<const std::optional<PreparedContext> &()> prepared;
        const ToldNotes *told;
        AgentSetup *agent;
        // Saves the archive a deck goes into.
        WorkspaceItems *items;
        QString path; // "briefings.json"
    };

    // Seconds.
    static constexpr qint64 keepDays = 7;
    static constexpr qint64 missingAfter = 300;
    static constexpr qsizetype toldBudget = 10'000;
    static constexpr qsizetype preparedCharacters = 2'500;
    static constexpr int briefsLimit = 3;
    static constexpr qint64 termScore = 60;
    // The talking-points agent.
    static constexpr AgentRun::Budget pointsBudget{.steps = 8, .total = 150, .summary = 20, .tools = 28, .spread = true};
    static constexpr int minimumSlides = 3;

    static inline const QString prefix = QStringLiteral("briefing-");

    explicit Briefings(Neighbours neighbours, QObject *parent = nullptr);

    const std::vector<MeetingBriefing> &briefings() const { return m_briefings; }
    // Replaces the list (as the screens and tests do) and saves it.
    void setBriefings(std::vector<MeetingBriefing> briefings);
    // Replaces the list in memory only.
    void showBriefings(std::vector<MeetingBriefing> briefings);
    // The briefings of meetings that started in the last week.
    void load();

    // One minute tick; never suspends.
    void checkBriefings(const QDateTime &now);
    // The model retired: work that ends later keeps its result to itself.
    void retire() { m_retired = true; }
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
    // The upcoming meeting whose briefing sheet is open; none closes it.
    const std::optional<QString> &showingBriefing() const { return m_showingBriefing; }
    void setShowingBriefing(std::optional<QString> eventID);
    const QSet<QString> &refiningBriefing() const { return m_refiningBriefing; }
    const QSet<QString> &writingSlides() const { return m_writingSlides; }
    const QSet<QString> &talkingPointsTried() const { return m_talkingPointsTried; }

Q_SIGNALS:
    void briefingsChanged();
    void showingBriefingChanged();
    void workChanged(); // one of the in-progress sets
    void briefingWritten(const QString &eventID);
    void talkingPointsEnded(const QString &eventID, bool stored);
    void slidesEnded(const QString &eventID, bool written);
    // The tick's turn for the context prepared before the next work meeting.
    void prepareWanted(const QDateTime &now);
    // The tick's turn for the daily review.
    void dailyReviewWanted(const QDateTime &now);
    // A briefing wants its prep quiz: written without talking points, after
    // them, or after they failed while it has no quiz yet.
    void prepQuizWanted(const MeetingBriefing &briefing);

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
    QDateTime now() const { return m_n.workspace.clock->now(); }
    bool retired() const { return m_retired; }

    QStringList relatedIDs(const UpcomingMeeting &event) const;

    Neighbours m_n;
    JSONListStore<MeetingBriefing> m_store;
    mutable QHash<QString, QStringList> m_relatedIDs;
    std::vector<MeetingBriefing> m_briefings;
    QSet<QString> m_writingBriefing;
    std::optional<QString> m_showingBriefing;
    QSet<QString> m_refiningBriefing;
    QSet<QString> m_writingSlides;
    QSet<QString> m_talkingPointsTried;
    bool m_retired = false;
};

} // namespace doduvadiv
