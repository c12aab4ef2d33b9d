#pragma once

#include "llm/LLMRunner.h"
#include "records/Hint.h"
#include "records/HintResearch.h"
#include "records/UserProfile.h"

namespace doduvadiv {

// Researches one hint more deeply with a language model (by default with the
// user's read-only work tools) and reads the reply into a HintResearch.
class HintResearcher {
public:
    LLMRunnerPtr llm;
    UserProfile profile;
    bool generalOnly = false; // not a work meeting: general knowledge only

    HintResearcher(LLMRunnerPtr llm, UserProfile profile, bool generalOnly)
        : llm(std::move(llm)), profile(std::move(profile)), generalOnly(generalOnly) {}

    // Fails with the runner's error, or APIError::empty when the reply
    // gives no summary.
    QCoro::Task<HintResearch> research(Hint hint, QString context, QString meetingTitle,
                                       CancelToken cancel = CancelToken()) const;

    QString prompt(const Hint &hint, const QString &context, const QString &meetingTitle) const;
    static HintResearch read(const QString &reply); // throws APIError::empty
};

} // namespace doduvadiv
