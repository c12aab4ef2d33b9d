#pragma once

#include "llm/LLMRunner.h"
#include "records/ExtractedTask.h"
#include "records/MeetingRecord.h"
#include "records/MeetingSummary.h"
#include "records/Space.h"
#include "records/UserProfile.h"

#include <QJsonValue>

#include <optional>
#include <vector>

namespace doduvadiv {

// Writes a meeting's recap with a language model (fast mode): summary, key
// points, the user's own tasks, deadlines, a title for untitled meetings and
// the space the meeting fits in. Does not change the record.
class MeetingSummarizer {
public:
    struct Result {
        MeetingSummary summary; // deadlines always present
        std::optional<QString> title;
        std::vector<ExtractedTask> tasks;
        std::optional<QString> spaceName;
    };

    // The reply record; every member optional, a member of the wrong type
    // makes the whole object unreadable.
    struct Output {
        std::optional<QString> title;
        std::optional<QString> summary;
        std::optional<QStringList> keyPoints;
        std::optional<QStringList> actionItems;
        std::optional<QStringList> topics;
        std::optional<std::vector<ExtractedTask>> myTasks;
        std::optional<std::vector<Deadline>> deadlines;
        std::optional<QString> space;
        static Output fromJson(const QJsonValue &value); // throws DecodeError
    };

    LLMRunnerPtr llm;
    explicit MeetingSummarizer(LLMRunnerPtr llm) : llm(std::move(llm)) {}

    // Fails with the runner's error, or the extraction error when the reply
    // holds no readable object.
    QCoro::Task<Result> summarize(MeetingRecord meeting, UserProfile profile, std::vector<Space> spaces) const;

    static QString prompt(const MeetingRecord &meeting, const UserProfile &profile, const std::vector<Space> &spaces);
    static Result result(const MeetingRecord &meeting, const QString &reply);

    // Transcripts are cut to this many space-separated pieces.
    static constexpr int maxTranscriptWords = 12000;
};

} // namespace doduvadiv
