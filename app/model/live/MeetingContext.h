#pragma once

#include "model/workspace/Workspace.h"
#include "model/meetings/PreparedContext.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "hints/ContextPackBuilder.h"
#include "hints/HintEngine.h"
#include "memory/MirnBridge.h"
#include "records/ContextPack.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

class TeamTerms;

class AppSettings;
class BriefingContext;
class MemoryNotes;
class ProviderSettings;
class Runners;
class SourcesAndServers;
class WorkspaceData;
class WorkspaceMemory;

// Whether the meeting under way is work or personal, and its context pack: a
// personal meeting gets the empty pack and no look-ups in the user's tools; a
// work meeting gets what memory, a prepared context, the
// cache or a fresh build from the user's sources give. Main thread.
class MeetingContext : public QObject {
    Q_OBJECT

public:
    // What the live meeting lends to this feature (LiveMeeting; tests stand in for it).
    class Meeting {
    public:
        virtual ~Meeting() = default;
        virtual const std::optional<MeetingRecord> &current() const = 0;
        virtual void editCurrent(const std::function<void(MeetingRecord &)> &change) = 0;
        virtual void setPersonalReason(const QString &reason) = 0;
        virtual HintEngine *engine() const = 0;
        // Replaces the pack as it is (the empty pack of a personal meeting).
        virtual void setPack(const ContextPack &pack) = 0;
        virtual void setStatus(const QString &status) = 0;
        // Installs a pack: merges the learned terms, hands it to the engine and the transcribers.
        virtual void useContextPack(const ContextPack &pack) = 0;
        // Builds the pack from the user's sources in a task of the meeting.
        virtual void startPackBuilder(ContextPackBuilder builder, std::optional<QString> meetingHint) = 0;
        // Adds what the external memory tool knows, in a task of the meeting.
        virtual void startMirnContext(MirnBridge bridge, UserProfile profile) = 0;
    };

    struct Neighbours {
        Workspace workspace;
        Meeting *meeting;
        // The active team's glossary: a meeting with team terms starts with a pack at once.
        const TeamTerms *teamTerms;
        // The card context look-up, and what the user told Ask about the meeting.
        MemoryNotes *notes;
        BriefingContext *briefing;
        // The workspace's "context-pack.json".
        QString packFile;
    };

    static constexpr double cacheMaxAge = 600;      // seconds
    static constexpr qint64 preparedFreshFor = 1800; // seconds
    static inline const QString gatheringStatus = QStringLiteral("Gathering context from your sources…");

    explicit MeetingContext(Neighbours neighbours, QObject *parent = nullptr);

    // Records the decision on the meeting, tells the engine, and clears or loads the pack.
    void setMeetingPersonal(bool personal, const QString &reason);
    // Installs what is at hand at once and starts the work for the rest.
    void loadContextPack(const std::optional<QString> &meetingHint, double maxAge);

    const std::optional<PreparedContext> &preparedContext() const { return m_prepared; }
    void setPreparedContext(std::optional<PreparedContext> prepared) { m_prepared = std::move(prepared); }

    // What the user told Ask about the meeting under way, or none.
    std::optional<QString> toldForCards() const;
    // The card context look-up, using the told text when given.
    HintEngine::ContextLookup cardContextLookup(const std::optional<QString> &told) const;
    // Whether term look-ups and investigations can reach the user's sources:
    // always through a command-line tool (or with no provider yet); through
    // a hosted interface only with a usable MCP server or the connector bridge.
    bool workspaceLookupsPossible() const;
    static bool workspaceLookupsPossible(const ProviderSettings &providers, const SourcesAndServers &servers,
                                         const Runners &runners);

private:
    Neighbours m_n;
    std::optional<PreparedContext> m_prepared;
};

} // namespace doduvadiv
