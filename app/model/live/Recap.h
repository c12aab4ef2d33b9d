#pragma once

#include "base/EventLog.h"
#include "llm/LLMRunner.h"
#include "llm/MeetingSummarizer.h"
#include "records/MeetingRecord.h"
#include "records/Space.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QObject>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

// Writes the recap of a stored meeting and starts the work that follows it
// (tasks, reminders, learning, follow-up). One
// recap per meeting at a time; the recap is not cancelled by the next
// meeting. Lives on the main thread; the model call runs inside the runner.
class Recap : public QObject {
    Q_OBJECT
public:
    // Every member is required.
    struct Services {
        std::shared_ptr<EventLog> log;
        std::function<const std::vector<MeetingRecord> &()> meetings;
        std::function<bool()> isConfigured;
        std::function<LLMRunnerPtr()> summaryRunner;
        std::function<UserProfile()> profile;
        std::function<std::vector<Space>()> spaces;
        std::function<bool(const MeetingRecord &)> upsert;
        // The task list, and the one way to change it (saved through the task store).
        std::function<std::vector<WorkItem>()> workItems;
        std::function<void(std::vector<WorkItem>)> setWorkItems;
        // The chosen provider's raw value, "none" when there is none.
        std::function<QString()> providerName;
        std::function<bool()> draftFollowUps;
        // The ended meeting the panel shows; replaced when it is the one recapped.
        std::function<std::optional<QString>()> lastEndedID;
        std::function<void(const MeetingRecord &)> replaceLastEnded;

        std::function<void(const QString &event, const QVariantMap &properties)> sendEvent;
        std::function<void(const QString &area, const std::optional<QString> &error)> reportError;

        // After-call work of other features.
        std::function<void()> scheduleReminders;
        std::function<void(const MeetingRecord &)> learn;
        std::function<void(const QString &id)> draftFollowUp;
    };

    explicit Recap(Services services, QObject *parent = nullptr);

    // Starts the recap of the stored meeting with that id, unless it has no
    // transcript, its recap is already running or no back end is set up.
    void summarize(const QString &id);
    const QSet<QString> &summarizing() const { return m_summarizing; }

Q_SIGNALS:
    void summarizingChanged();
    // A recap task ended, whatever its outcome (tests wait for it).
    void recapEnded(const QString &id);

private:
    QCoro::Task<void> run(QString id, MeetingSummarizer summarizer, MeetingRecord meeting, UserProfile profile,
                          std::vector<Space> spaces);
    void finishRecap(const QString &id);
    void log(const QString &text) const;

    Services m_s;
    QSet<QString> m_summarizing;
};

} // namespace doduvadiv
