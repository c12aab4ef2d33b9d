#pragma once

#include "base/TaskHandle.h"
#include "hints/ContextPackBuilder.h"
#include "hints/HintEngine.h"
#include "memory/MirnBridge.h"
#include "records/ContextPack.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"

#include <QObject>
#include <functional>
#include <optional>

namespace doduvadiv {

class AppModel;

// A context pack prepared before the meeting (by the minute work).
struct PreparedContext {
    QString eventID;
    QString title;
    ContextPack pack;
    QDateTime builtAt;
};

// Whether the meeting under way is work or personal, and its context pack: a
// personal meeting gets the empty pack and no look-ups in the user's tools; a
// work meeting gets what memory, the team glossary, a prepared context, the
// cache or a fresh build from the user's sources give. Main thread.
class MeetingContext : public QObject {
    Q_OBJECT

public:
    // What the live meeting lends to this feature.
    struct Meeting {
        std::function<const std::optional<MeetingRecord> &()> current;
        std::function<void(const std::function<void(MeetingRecord &)> &)> editCurrent;
        std::function<void(const QString &)> setPersonalReason;
        std::function<HintEngine *()> engine;
        // Replaces the pack as it is (the empty pack of a personal meeting).
        std::function<void(const ContextPack &)> setPack;
        std::function<void(const QString &)> setStatus;
        // Installs a pack: merges memory and team terms, hands it to the engine and the transcribers.
        std::function<void(const ContextPack &)> useContextPack;
        // Builds the pack from the user's sources in a task of the meeting.
        std::function<void(ContextPackBuilder, std::optional<QString>)> startPackBuilder;
        // Adds what the external memory tool knows, in a task of the meeting.
        std::function<void(MirnBridge, UserProfile)> startMirnContext;
        std::function<void(TaskHandle)> addTask;
    };

    static constexpr double cacheMaxAge = 600;      // seconds
    static constexpr qint64 preparedFreshFor = 1800; // seconds
    static inline const QString gatheringStatus = QStringLiteral("Gathering context from your sources…");

    explicit MeetingContext(AppModel *model);

    void setMeeting(Meeting meeting) { m_meeting = std::move(meeting); }

    // Records the decision on the meeting, tells the engine, and clears or loads the pack.
    void setMeetingPersonal(bool personal, const QString &reason);
    // Installs what is at hand at once and starts the work for the rest.
    void loadContextPack(const std::optional<QString> &meetingHint, double maxAge);

    const std::optional<PreparedContext> &preparedContext() const { return m_prepared; }
    void setPreparedContext(std::optional<PreparedContext> prepared) { m_prepared = std::move(prepared); }

    // What the user told Ask about the meeting under way, or none.
    std::optional<QString> toldForCards() const;
    // The card context look-up, using the told text when given (answers join here).
    HintEngine::ContextLookup cardContextLookup(const std::optional<QString> &told) const;

private:
    AppModel *m_model;
    Meeting m_meeting;
    std::optional<PreparedContext> m_prepared;
};

} // namespace doduvadiv
