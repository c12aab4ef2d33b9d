#pragma once

#include "model/workspace/Workspace.h"
#include "base/EventLog.h"
#include "llm/LLMRunner.h"
#include "llm/MeetingSummarizer.h"
#include "records/MeetingRecord.h"
#include "records/Space.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"
#include "telemetry/TelemetrySink.h"

#include <QObject>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AppSettings;
class MeetingList;
class ProviderSettings;
class Runners;
class WorkspaceData;

// Writes the recap of a stored meeting and starts the work that follows it
// (tasks, reminders, learning, follow-up). One
// recap per meeting at a time; the recap is not cancelled by the next
// meeting. Lives on the main thread; the model call runs inside the runner.
class Recap : public QObject {
    Q_OBJECT
public:
    struct Neighbours {
        Workspace workspace;
    };

    explicit Recap(Neighbours neighbours, QObject *parent = nullptr);

    // Starts the recap of the stored meeting with that id, unless it has no
    // transcript, its recap is already running or no back end is set up.
    void summarize(const QString &id);
    const QSet<QString> &summarizing() const { return m_summarizing; }

Q_SIGNALS:
    void summarizingChanged();
    // A recap task ended, whatever its outcome (tests wait for it).
    void recapEnded(const QString &id);
    // The recap is saved on the stored meeting (the live meeting shows it when it just ended).
    void recapSaved(const MeetingRecord &meeting);
    // The work that follows a saved recap, in this order: the task reminders,
    // learning from the meeting, its follow-up when one is wanted.
    void tasksMerged();
    void learnWanted(const MeetingRecord &meeting);
    void followUpWanted(const QString &meetingID);

private:
    QCoro::Task<void> run(QString id, MeetingSummarizer summarizer, MeetingRecord meeting, UserProfile profile,
                          std::vector<Space> spaces);
    void finishRecap(const QString &id);
    void log(const QString &text) const;

    Neighbours m_n;
    QSet<QString> m_summarizing;
};

} // namespace doduvadiv
