#pragma once

#include "base/Async.h"

#include <chrono>
#include <functional>

namespace doduvadiv {

// Intervals of the live meeting, in seconds.
struct LiveTiming {
    double echoWait = 8;            // a mic sentence waits for the call audio of the same sound
    double hideAfterSaved = 45;     // the panel stays up after a meeting that heard something
    double hideAfterNothing = 3;    // ... and after one that heard nothing
    double silenceGuard = 60;       // the silence rule never acts on a younger meeting
    double accessTestRun = 0.6;     // how long the audio access test captures
    double calendarLead = 120;      // a calendar meeting counts as under way this early
    double silenceCalendarLead = 900; // ... and, for the silence rule, this early
};

// Every interval and delay the app model waits for, in one place. The
// defaults are the product's; tests hand the model a shortened copy.
struct ModelTiming {
    using ms = std::chrono::milliseconds;

    ms watchdog{5'000};                // silence check while a meeting runs
    ms minuteTimer{60'000};            // calendar window, briefings, minute work
    ms minuteFirstRun{20'000};
    ms indexTimer{3'600'000};          // background context index
    ms indexFirstRun{120'000};
    ms recapInterruptedDelay{660'000}; // recap of meetings an interruption left without one
    ms crashCopyInterval{20'000};      // at most one "in-progress.json" write per interval
    ms claudeCodeCheckFast{45'000};    // the coding-assistant tool's check: its fast limit
    ms claudeCodeCheckWorkspace{180'000}; // ... and its workspace limit
    ms teamTimer{120'000};             // team inbox and what follows it; first run at once
    ms syncTimer{180'000};             // folder sync
    ms syncFirstRun{2'000};
    ms keyringWait{5'000};             // the first keyring answer at start; then "unavailable" until it comes
    LiveTiming live;
    // Every paced wait of a replay or scripted playback goes through here, so
    // tests can record the waits asked for and skip them.
    std::function<QCoro::Task<void>(std::chrono::milliseconds, CancelToken)> pace =
        [](std::chrono::milliseconds wait, CancelToken token) { return sleepFor(wait, token); };
};

} // namespace doduvadiv
