#pragma once

#include "model/workspace/Workspace.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "records/Hint.h"
#include "records/HintResearch.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace doduvadiv {

class AgentSetup;
class AppSettings;
class LiveMeeting;
class MeetingList;
class ProviderSettings;
class Runners;
class WorkspaceData;

// Deeper research on a hint, asked for by the user or queued ahead for every
// new hint of the meeting under way; the result is stored on the hint in every
// copy of its meeting. A failure is stored as the research text, so it is not
// tried again. Main thread; the model call is awaited.
class TermResearch : public QObject {
    Q_OBJECT

public:
    static constexpr double contextSeconds = 45;
    static inline const QString failurePrefix = QStringLiteral("Couldn't search your sources: ");

    struct Neighbours {
        Workspace workspace;
        LiveMeeting *live;
        // The agent over the user's sources, when it has any to search.
        AgentSetup *agent;
    };

    explicit TermResearch(Neighbours neighbours, QObject *parent = nullptr);

    // Starts researching the hint (of the given meeting, else of the meeting on the panel); returns at once.
    // `again` searches even when the hint holds research (a failed search must not stick); the new result replaces it.
    void research(const Hint &hint, const std::optional<QString> &meetingID, bool again = false);
    // Researches one hint and stores the result; at once when there is nothing to do.
    QCoro::Task<void> researchNow(QString hintID, std::optional<QString> meetingID, bool again = false);
    // Queues a new hint of the live meeting when research ahead is on.
    void researchAhead(const QString &hintID, const QString &meetingID);
    // Writes a result into the live meeting, the last ended one and the stored one (saved).
    void apply(const HintResearch &research, const QString &hintID, const QString &meetingID);

    // Ids of hints whose research runs; notifies only on a change.
    const QSet<QString> &researching() const { return m_researching; }
    bool researchingAhead() const { return m_researchingAhead; }

Q_SIGNALS:
    void researchingChanged();

private:
    void setResearching(QSet<QString> ids);
    QCoro::Task<void> workQueue();

    Neighbours m_n;
    QSet<QString> m_researching;
    std::deque<std::pair<QString, QString>> m_queue;
    bool m_researchingAhead = false;
};

} // namespace doduvadiv
