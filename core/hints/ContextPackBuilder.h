#pragma once

#include "llm/LLMRunner.h"
#include "records/ContextPack.h"
#include "records/UserProfile.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace doduvadiv {

// Prepares a meeting's context pack with one tool-using model request and
// caches it in "context-pack.json", so a meeting starting soon after reuses it.
struct ContextPackBuilder {
    LLMRunnerPtr llm;
    QString cacheURL; // path of the cache file
    double maxAge = 0; // seconds; an older cached pack is not used

    // The cached pack when it was built less than maxAge ago (or in the future).
    std::optional<ContextPack> cached() const;
    // Builds a pack for the meeting of that title (or the one happening now)
    // and caches it. Throws the runner's or the decoder's error; cancelled,
    // the model request ends and CancelledError is thrown.
    QCoro::Task<ContextPack> build(std::optional<QString> meetingHint, UserProfile profile,
                                   CancelToken cancel = CancelToken()) const;

    // The cache file's text: keys in the record's field order.
    static QByteArray encode(const ContextPack &pack);
};

} // namespace doduvadiv
