#pragma once

#include "model/workspace/Workspace.h"
#include "base/Async.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "learning/AnswerFeedback.h"
#include "learning/DailyReview.h"
#include "records/ChatLine.h"
#include "records/MeetingRecord.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AgentSetup;
class AppSettings;
class AskChat;
class LiveMeeting;
class MeetingList;
class ProviderSettings;
class Runners;
class WorkspaceData;
class WorkspaceItems;
class WorkspaceMemory;

// The end-of-day review run: when it is due, what it gathers (the day's
// meetings by space, Ask lines, answer ratings), the model's review per
// space through DailyReviewer, research of the terms that stayed unclear,
// applying what it learned to memory, profile and the stored meetings, the
// reviews file ("daily-reviews.json") and the digest for the external memory
// tool. Main thread; one run at a time, its groups one after the other.
class DailyReviewRun : public QObject {
    Q_OBJECT

public:
    // The automatic run starts from this local hour on (earlier for meetings of earlier days).
    static constexpr int reviewHour = 17;
    // Seconds between two automatic attempts.
    static constexpr qint64 attemptInterval = 3'600;
    // Chat lines and ratings looked at when there is no earlier review.
    static constexpr qint64 firstLookBack = 86'400;
    // How long "Review now" shows that there was nothing new.
    static constexpr std::chrono::seconds nothingNewShown{8};
    static constexpr double contextSeconds = 45;
    static constexpr qsizetype meaningLimit = 400;
    static inline const QString mirnAnchor = QStringLiteral("daily-review");

    struct Neighbours {
        Workspace workspace;
        // The agent over the user's sources, for unclear terms.
        const AgentSetup *agent;
        const LiveMeeting *live;
        // The meetings of a space.
        const WorkspaceItems *items;
        // The Ask conversation, the saved ones and the answer ratings.
        const AskChat *chat;
        QString path; // "daily-reviews.json"
    };

    explicit DailyReviewRun(Neighbours neighbours, QObject *parent = nullptr);
    ~DailyReviewRun() override;

    // Stops the review under way: its model calls end and it stores nothing.
    void retire();

    // Reads "daily-reviews.json" (start-up and reload).
    void load();

    // The minute check: starts a run when one is due; returns at once.
    void checkDailyReview(const QDateTime &now);
    // "Review now": the pending meetings of one space (all when absent), or
    // today's again when none is pending; returns at once.
    void reviewDayNow(const std::optional<QString> &space);
    // The newest review belonging to the space (any review without one).
    std::optional<DailyReview> latestDailyReview(const std::optional<QString> &space) const;
    // Writes a review's digest to the external memory tool, not awaited.
    void saveToMirn(const DailyReview &review);
    // The one line the external memory tool keeps for a review.
    static QString mirnText(const DailyReview &review);

    // Researches the review's unclear terms with the user's sources; failures are logged and skipped.
    QCoro::Task<std::vector<DailyReview::TermFix>> researchUnclear(QStringList terms, std::vector<MeetingRecord> in);
    // Folds heard spellings into their real terms in every stored meeting and saves the changed ones.
    void applyMerges(const std::vector<DailyReview::Merge> &merges);

    const std::vector<DailyReview> &dailyReviews() const { return m_reviews; }
    // Replaces the reviews in memory only (the file keeps what it holds).
    void showReviews(std::vector<DailyReview> reviews);
    bool reviewingDay() const { return m_reviewingDay; }
    const std::optional<QDateTime> &lastReviewAttempt() const { return m_lastAttempt; }
    bool reviewNothingNew() const { return m_nothingNew; }
    // Meetings of groups whose review failed, waiting for the next run.
    const QSet<QString> &retrying() const { return m_retry; }

Q_SIGNALS:
    void dailyReviewsChanged();
    void reviewingDayChanged();
    void reviewNothingNewChanged();

private:
    // A group holds its meetings' ids, oldest first, not copies of them:
    // the records are taken from the list when the group's turn comes.
    struct Group {
        std::optional<QString> space;
        QStringList ids;
    };
    // A chat line with the space of the meeting its conversation was limited to.
    struct SpacedLine {
        ChatLine line;
        std::optional<QString> space;
    };

    // The meetings that failed in an earlier run and are still pending by every other rule, added to `pending`.
    std::vector<const MeetingRecord *> withRetries(std::vector<const MeetingRecord *> pending,
                                                   const std::vector<const MeetingRecord *> &candidates,
                                                   const QDateTime &now) const;
    // The run over the given pending meetings (records of the list); returns once its task started.
    void reviewDay(const std::vector<const MeetingRecord *> &pending, const QDateTime &now);
    // The list's records of those ids as they are now, in that order; those gone are left out.
    std::vector<MeetingRecord> current(const QStringList &ids) const;
    QCoro::Task<void> run(std::vector<Group> groups, std::vector<SpacedLine> lines, std::vector<AnswerFeedback> ratings,
                          QDateTime now);
    // True when the group's review was stored.
    QCoro::Task<bool> reviewGroup(int k, Group group, std::vector<SpacedLine> lines,
                                  std::vector<AnswerFeedback> ratings, QDateTime now, QElapsedTimer started);
    void setReviewingDay(bool on);
    void setNothingNew(bool on);

    Neighbours m_n;
    std::vector<DailyReview> m_reviews;
    bool m_reviewingDay = false;
    std::optional<QDateTime> m_lastAttempt;
    bool m_nothingNew = false;
    quint64 m_nothingNewGeneration = 0;
    QSet<QString> m_retry;
    CancelToken m_stop; // the review under way
};

} // namespace doduvadiv
