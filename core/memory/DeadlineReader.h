#pragma once

#include "llm/LLMRunner.h"
#include "records/Deadline.h"

#include <QCoro/QCoroTask>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;

// Asks the model for the deadlines said in an earlier meeting whose recap has
// none. Holds no mutable state, so reads may overlap.
class DeadlineReader {
  public:
    explicit DeadlineReader(LLMRunnerPtr llm) : llm(std::move(llm)) {}

    // Cleaned deadlines of the meeting. Throws what the runner throws, or a
    // DecodeError ("No Output JSON in: …") when the reply holds no usable JSON.
    QCoro::Task<std::vector<Deadline>> read(MeetingRecord meeting) const;

    // The prompt `read` sends.
    static QString prompt(const MeetingRecord &meeting);
    // The reply's "deadlines", cleaned; empty when the key is missing or null.
    static std::vector<Deadline> fromReply(const QString &reply);

    // The first words of a transcript go to the model; the rest is cut.
    static constexpr qsizetype maxWords = 10000;

    LLMRunnerPtr llm;
};

} // namespace doduvadiv
