#pragma once

#include "model/workspace/Workspace.h"
#include "base/EventLog.h"
#include "records/AnswerReview.h"
#include "records/MeetingRecord.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace doduvadiv {

class MeetingList;
class ProviderSettings;
class Runners;
class WorkspaceData;
class WorkspaceItems;
class WorkspaceMemory;

// The coaching review of how the user answered the questions put to them in a
// stored meeting, kept in the meeting's record, and the recent reviews the
// home dashboard lists. One review per meeting at a time. Main thread; the
// model call is awaited.
class Coaching : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        // The meetings of a space.
        const WorkspaceItems *items;
    };

    explicit Coaching(Neighbours neighbours, QObject *parent = nullptr);

    // Starts the review of a stored meeting that qualifies; returns at once.
    void review(const QString &meetingID);
    // After a recap: reviewed when it never was, or when reviews wait for their score.
    void reviewAfterRecap(const MeetingRecord &meeting);
    // The stored reviews of the space's meetings (all meetings without one), at most `limit`.
    std::vector<std::pair<MeetingRecord, AnswerReview>> recentReviews(const std::optional<QString> &space,
                                                                      int limit) const;

    // Ids of meetings whose review runs.
    const QSet<QString> &coaching() const { return m_coaching; }

Q_SIGNALS:
    void coachingChanged();

private:
    QCoro::Task<void> run(MeetingRecord meeting, QString background);
    void setCoaching(const QString &id, bool on);

    Neighbours m_n;
    QSet<QString> m_coaching;
};

} // namespace doduvadiv
