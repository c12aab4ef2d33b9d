#pragma once

#include "learning/AnswerFeedback.h"
#include "learning/DailyReview.h"
#include "llm/LLMRunner.h"
#include "memory/LearnedMemory.h"
#include "records/ChatLine.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <optional>
#include <vector>

namespace doduvadiv {

// The model's reply to the review prompt, read field by field; a field of the
// wrong JSON type makes the whole reply undecodable.
struct DailyReviewOutput {
    struct MergeOutput {
        std::optional<QString> term;
        std::optional<QString> into;
    };
    std::optional<QString> summary;
    std::optional<QStringList> facts;
    std::optional<std::vector<qint64>> outdated; // 1-based numbers of the remembered facts shown
    std::optional<std::vector<DailyReview::TermFix>> terms;
    std::optional<QStringList> known;
    std::optional<QStringList> lessons;
    std::optional<QStringList> research;
    std::optional<std::vector<MergeOutput>> merge;

    // Throws DecodeError.
    static DailyReviewOutput fromJson(const QJsonValue &value);
};

// The end-of-day review: which meetings wait for it, when it is due, the
// day's digest and prompt, one model call, and applying what it learned to
// memory, profile and stored meetings. The static parts are pure; `review`
// runs on the caller's thread and waits only on the runner.
class DailyReviewer {
public:
    static constexpr int maxLessons = 8;
    static constexpr int maxResearch = 4;
    static constexpr int digestBudget = 40'000;

    struct Result {
        DailyReview review;
        std::vector<LearnedMemory::Fact> outdated;
        QStringList research;
    };

    explicit DailyReviewer(LLMRunnerPtr llm) : m_llm(std::move(llm)) {}

    // Ended work meetings of more than 3 lines that ended after `since`, oldest first.
    static std::vector<MeetingRecord> pending(const std::vector<MeetingRecord> &meetings,
                                              const std::optional<QDateTime> &since, const QDateTime &now);
    // The same of records held elsewhere, none copied.
    static std::vector<const MeetingRecord *> pending(std::vector<const MeetingRecord *> meetings,
                                                      const std::optional<QDateTime> &since, const QDateTime &now);
    // At most one review a day: due once a meeting from an earlier day waits,
    // or from `hour` o'clock on.
    static bool isDue(const std::vector<MeetingRecord> &pending, const std::optional<QDateTime> &last,
                      const QDateTime &now, int hour, const QTimeZone &zone = QTimeZone::systemTimeZone());
    static QString digest(const std::vector<MeetingRecord> &meetings, const std::vector<ChatLine> &chat,
                          const std::vector<AnswerFeedback> &feedback, int budget);
    static QString prompt(const QString &digest, const std::vector<LearnedMemory::Fact> &memory,
                          const std::vector<LearnedMemory::Term> &terms, const UserProfile &profile,
                          const QStringList &glossary);

    // One model call in fast mode; throws the runner's error or the JSON
    // extraction error ("No DailyReviewOutput JSON in: …").
    QCoro::Task<Result> review(std::vector<MeetingRecord> meetings, std::vector<ChatLine> chat,
                               std::vector<AnswerFeedback> feedback, LearnedMemory memory, UserProfile profile,
                               QStringList glossary, QDateTime now, CancelToken cancel = CancelToken()) const;

    static void apply(const DailyReview &review, const std::vector<LearnedMemory::Fact> &outdated,
                      LearnedMemory &memory, UserProfile &profile);
    // The meeting with hinted spellings merged into their real terms, or none
    // when nothing changed. `meanings`: term key (UserProfile::termKey) → meaning on file.
    static std::optional<MeetingRecord> applyMerges(const std::vector<DailyReview::Merge> &merges,
                                                    const MeetingRecord &meeting,
                                                    const QHash<QString, QString> &meanings);

private:
    LLMRunnerPtr m_llm;
};

} // namespace doduvadiv
