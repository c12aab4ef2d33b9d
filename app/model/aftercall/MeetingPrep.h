#pragma once

#include "model/live/MeetingContext.h"
#include "model/aftercall/PeopleNotes.h"

#include "agent/AgentTool.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "calendar/UpcomingMeeting.h"
#include "llm/LLMRunner.h"
#include "records/UserProfile.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

// A few minutes before a work meeting: the context pack the hint engine
// will need, built from the user's sources, with the briefing written
// earlier and the user's own current work added. Kept in memory only (the
// prepared context); the call's start installs it. Main thread; the pack
// builder and the agent work off it.
class MeetingPrep : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<EventLog> log;
        std::shared_ptr<Clock> clock;
        std::function<bool()> briefMeBefore;
        std::function<bool()> setupComplete;
        std::function<bool()> isConfigured;
        std::function<bool()> isActive;
        std::function<std::vector<UpcomingMeeting>()> upcoming;
        std::function<std::optional<PreparedContext>()> prepared;
        std::function<void(PreparedContext)> setPrepared;
        std::function<QHash<QString, bool>()> accountKinds;
        std::function<QHash<QString, bool>()> calendarKinds;
        // A command-line assistant, a usable MCP server or the connector bridge.
        std::function<bool()> canSearchSources;
        std::function<bool()> hasWorkSources; // a usable MCP server or the connector bridge
        std::function<LLMRunnerPtr()> hintsRunner;
        QString contextPackFile;
        QString profileFile;
        // The briefing's talking points when it has them, else its text; absent without a briefing.
        std::function<std::optional<QString>(const QString &eventID)> notesFor;
        std::function<std::optional<PeopleNotes::AgentBackend>()> agentBackend;
        // The agent's tool set, built first when still empty.
        std::function<QCoro::Task<std::vector<AgentTool>>()> agentTools;
        std::function<UserProfile()> profile;
        std::function<std::optional<QString>()> replyLanguage;
    };

    // Window before the start, in seconds: (after, until].
    static constexpr qint64 windowAfter = 30;
    static constexpr qint64 windowUntil = 360;
    static constexpr int hintAttendees = 8;
    static constexpr qsizetype notesCharacters = 5000;
    static constexpr qsizetype workCharacters = 3000;
    static constexpr double packMaxAge = 1800;
    // The my-work agent.
    static constexpr AgentRun::Budget workBudget{.steps = 6, .total = 45, .summary = 4, .tools = 12};

    explicit MeetingPrep(Services services, QObject *parent = nullptr);

    // Starts preparing the first upcoming work meeting in the window, when
    // nothing else is being prepared; returns at once.
    void prepareUpcomingMeeting(const QDateTime &now);
    const std::optional<QString> &preparingEventID() const { return m_preparing; }
    // The user's own open or recent work from their tools, or none.
    QCoro::Task<std::optional<QString>> myCurrentWork(UpcomingMeeting meeting);

    // The pack with the briefing's notes and the current work added.
    static ContextPack extended(ContextPack pack, const UpcomingMeeting &meeting, const std::optional<QString> &notes,
                                const std::optional<QString> &work);

Q_SIGNALS:
    void preparationEnded(const QString &eventID, bool ready);

private:
    QCoro::Task<void> prepare(ContextPackBuilder builder, QString hint, UpcomingMeeting meeting,
                              std::optional<QString> notes, QDateTime started);

    Services m_s;
    std::optional<QString> m_preparing;
};

} // namespace doduvadiv
