#pragma once

#include "model/workspace/Presenters.h"
#include "model/devmodes/LaunchHooks.h"
#include "model/kit/ModelTiming.h"
#include "model/live/CaptureFactory.h"
#include "model/settings/Purpose.h"

#include "audio/AudioProcessList.h"
#include "audio/SpeechEngine.h"
#include "base/Clock.h"
#include "base/Notifier.h"
#include "calendar/CalendarService.h"
#include "llm/LLMRunner.h"
#include "telemetry/TelemetrySink.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

// Everything the app model needs from outside itself: the platform's back
// ends, the windows it asks to show, and its timing. The application passes
// the real ones; tests pass real components where they can run here and
// recorders for the windows and telemetry. Empty members get harmless
// stand-ins (no calendar, no telemetry, windows that do nothing).
struct AppServices {
    std::shared_ptr<Clock> clock; // empty: the process clock
    std::shared_ptr<AudioProcessList> audioProcesses;
    std::shared_ptr<SpeechEngine> speech;
    CaptureFactory capture;
    // Whether the microphone may be recorded; absent: always.
    std::function<QCoro::Task<bool>()> requestMicAccess;
    std::shared_ptr<CalendarService> calendar;
    std::shared_ptr<TelemetrySink> telemetry;
    // Local notifications; absent: none are ever shown.
    std::shared_ptr<Notifier> notifier;
    std::function<bool(const QUrl &)> openURL;
    // Brings the application to the front (after a browser sign-in).
    std::function<void()> activate;
    std::shared_ptr<PanelPresenter> panel;
    std::shared_ptr<MainWindowPresenter> mainWindow;
    std::shared_ptr<SetupWindowPresenter> setupWindow;
    ModelTiming timing;
    // The application language's code; empty: the system's ("en" without one).
    std::optional<QString> appLanguage;
    QStringList launchArguments;
    bool demo = false;
    std::optional<QString> demoScene;
    // What launch arguments start above the model.
    LaunchHooks launchHooks;

    // Tests only: replaces what the model's base runner would build for a
    // purpose (the logging and language wrappers still apply).
    std::function<LLMRunnerPtr(Purpose)> runnerOverride;

    // Gives every empty member its harmless stand-in.
    void fillMissing();
};

} // namespace doduvadiv
