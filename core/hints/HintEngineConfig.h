#pragma once

#include "base/Async.h"
#include "hints/HintPolicy.h"
#include "records/AgentProgress.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace doduvadiv {

// The hint engine's settings for one meeting. Build it with designated
// initializers, naming only what differs from the defaults:
//   HintEngine::Config{.spotAfterWords = 25, .answerMode = true}
struct HintEngineConfig {
    // Outside work the engine awaits gets a token it cancels when it gives
    // up waiting (the limits below, or the meeting's end); honour it to stop.
    using ContextLookup = std::function<QCoro::Task<QString>(QString question, CancelToken stop)>;
    struct Investigation {
        QString text;
        QStringList trail;
    };
    // Both callbacks may be called from any thread.
    using ProgressCallback = std::function<void(AgentProgress)>;
    using TextCallback = std::function<void(QString)>;
    using Investigate = std::function<QCoro::Task<Investigation>(QString prompt, ProgressCallback onProgress,
                                                                 TextCallback onText, CancelToken stop)>;

    int spotAfterWords = 25;
    double spotAfterSeconds = 10;
    double contextSeconds = 90;
    HintPolicy policy{.threshold = 60, .minGap = 8, .knownInWorkspacePenalty = 45};
    bool workspaceLookups = false;
    bool answerMode = false;
    QString background;
    double answerCooldown = 6;
    ContextLookup contextLookup;
    Investigate investigate;
    bool answerSearch = true;
    int maxInvestigations = 2;
    double investigationDedupe = 180;
    // Longest wait in seconds for one piece of outside work, so a runner or
    // look-up that never answers cannot hold up the meeting: fast for spots,
    // question checks, drafts and prepared context; workspace for term
    // look-ups and investigations.
    double fastCallLimit = 120;
    double workspaceCallLimit = 600;
};

} // namespace doduvadiv
