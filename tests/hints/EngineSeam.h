/*
 * Gives tests static access to internals of the hint engine and its parts, which those classes
 * have to permit. The references returned belong to the engine passed in, so they must not be used
 * after it is destroyed.
 */
#pragma once

#include "hints/HintEngine.h"

namespace doduvadiv {

// The tests' way into the engine's parts and their tuning.
class HintEngineTestSeam {
public:
    static QuestionAnswerer &questions(HintEngine &engine) { return *engine.m_questions; }
    static RepeatControl &repeats(HintEngine &engine) { return engine.m_repeats; }
    static TermSpotter &terms(HintEngine &engine) { return *engine.m_terms; }

    static bool userSpokeRecently(const QuestionAnswerer &q, double now) { return q.userSpokeRecently(now); }
    static int unspentWords(const TermSpotter &t) { return t.m_unspentWords; }
    static bool shouldSpot(const TermSpotter &t, double now) { return t.shouldSpot(now); }

    static constexpr int shownKept = RepeatControl::shownKept;
};

} // namespace doduvadiv
