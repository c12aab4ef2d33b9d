#pragma once

#include <chrono>

namespace doduvadiv {

// Every interval and delay the app model waits for, in one place. The
// defaults are the product's; tests hand the model a shortened copy.
struct ModelTiming {
    using ms = std::chrono::milliseconds;

    ms watchdog{5'000};                // silence check while a meeting runs
    ms minuteTimer{60'000};            // calendar window, briefings, minute work
    ms minuteFirstRun{20'000};
    ms indexTimer{3'600'000};          // background context index
    ms indexFirstRun{120'000};
    ms syncTimer{180'000};
    ms syncFirstRun{2'000};
    ms teamTimer{120'000};
    ms recapInterruptedDelay{660'000}; // recap of meetings an interruption left without one
    ms crashCopyInterval{20'000};      // at most one "in-progress.json" write per interval
    ms micLineDelay{8'000};            // microphone text waits for the call's echo
    ms panelHideAfterSave{45'000};
    ms panelHideWhenEmpty{3'000};
};

} // namespace doduvadiv
