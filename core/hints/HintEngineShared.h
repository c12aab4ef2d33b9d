#pragma once

#include "hints/HintEngineConfig.h"
#include "hints/HintEventStream.h"
#include "hints/SegmentList.h"
#include "llm/LLMRunner.h"
#include "records/ContextPack.h"
#include "records/UserProfile.h"

#include <memory>

namespace doduvadiv {

// What the hint engine shares with its parts: the engine owns and changes it,
// the parts read it. Lives on the engine's thread.
struct HintEngineShared {
    // Shared with tasks and callbacks that may outlive a part; deleted on its own thread.
    std::shared_ptr<HintEventStream> events;
    LLMRunnerPtr llm;
    HintEngineConfig config;
    UserProfile profile;
    // Replaced, never changed in place, so question tasks can keep a copy cheaply.
    std::shared_ptr<const ContextPack> pack;
    SegmentList segments;

    void yield(HintEvent e) const { events->yield(std::move(e)); }
};

} // namespace doduvadiv
