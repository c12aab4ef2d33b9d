#pragma once

#include "llm/LLMRunner.h"
#include "records/AnswerReview.h"
#include "records/AnswerScore.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <optional>
#include <vector>

namespace doduvadiv {

// Reviews how the user answered the questions put to them in a meeting: one
// model call over the transcript, read leniently into reviews and a score.
// A value owning its runner; `review` runs on the caller's thread.
class AnswerCoach {
public:
    // The model's reply. A "reviews" that is not a list of objects, or an
    // "overall" that is not an object, makes the reply undecodable.
    struct CoachingOutput {
        std::optional<std::vector<AnswerReview>> reviews;
        std::optional<AnswerScore> overall;
        static CoachingOutput fromJson(const QJsonValue &value); // throws DecodeError
    };
    struct Result {
        std::vector<AnswerReview> reviews;
        std::optional<AnswerScore> score; // only with reviews
    };

    static constexpr int transcriptLimit = 60'000; // characters
    static constexpr int backgroundLimit = 3'000;

    explicit AnswerCoach(LLMRunnerPtr llm) : m_llm(std::move(llm)) {}

    // More than two of the user's own lines.
    static bool canReview(const MeetingRecord &meeting);
    // "[m:ss] You: …" / "[m:ss] Call: …", one line each, cut to 60,000 characters.
    static QString transcript(const MeetingRecord &meeting);

    // No model call when the meeting cannot be reviewed. Throws the runner's
    // error or "No CoachingOutput JSON in: …".
    QCoro::Task<Result> review(MeetingRecord meeting, UserProfile profile, QString background) const;

private:
    LLMRunnerPtr m_llm;
};

} // namespace doduvadiv
