#pragma once

#include <QtGlobal>

namespace doduvadiv {

// How much the model may do for one request.
enum class LLMMode {
    Fast,      // prompt only: no tools, the fast model, the shorter time-out
    Workspace, // connected sources and tools allowed, the smart model, the longer time-out
};

inline size_t qHash(LLMMode mode, size_t seed = 0) noexcept { return ::qHash(static_cast<int>(mode), seed); }

} // namespace doduvadiv
