#pragma once

#include "model/AppModel.h"
#include "support/ModelDoubles.h"

#include "PocketsphinxEngine.h"
#include "base/Clock.h"
#include "base/Settings.h"

#include <QStringList>
#include <memory>

namespace doduvadiv::test {

// Services for a model whose windows are recorded.
inline AppServices recordedServices(const std::shared_ptr<WindowRecorder> &recorder) {
    AppServices s;
    s.audioProcesses = std::make_shared<NoAudio>();
    s.panel = recorder;
    s.mainWindow = recorder;
    s.setupWindow = recorder;
    s.appLanguage = QStringLiteral("en");
    return s;
}

// A microphone or call that stays silent.
class SilentCapture : public AudioSource {
public:
    QCoro::Task<void> start() override {
        m_running = true;
        co_return;
    }
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }

private:
    bool m_running = false;
};

// A back end the model counts as set up (nothing is ever sent to it).
inline void configureProvider() {
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
    Settings::setValue(QStringLiteral("compatibleBaseURL"), QStringLiteral("http://127.0.0.1:9/v1"));
    Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("scripted"));
}

// Services with which a model can go live: the real recogniser on silent captures.
inline AppServices liveServices(const std::shared_ptr<WindowRecorder> &recorder) {
    AppServices s = recordedServices(recorder);
    s.speech = std::make_shared<PocketsphinxEngine>();
    s.capture = [](CaptureKind, AudioFormat) -> std::unique_ptr<AudioSource> { return std::make_unique<SilentCapture>(); };
    s.requestMicAccess = []() -> QCoro::Task<bool> { co_return true; };
    return s;
}

} // namespace doduvadiv::test
