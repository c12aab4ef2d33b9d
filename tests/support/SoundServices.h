#pragma once

#include "model/AppServices.h"
#include "PocketsphinxEngine.h"
#include "PulseAudioProcessList.h"
#include "PulseCapture.h"

#include <memory>

namespace doduvadiv::test {

// The app's own sound side: the sound server's streams, its captures and the
// recogniser, for tests that run a real call through the model.
inline AppServices realSoundServices() {
    AppServices services;
    services.audioProcesses = std::make_shared<PulseAudioProcessList>();
    services.speech = std::make_shared<PocketsphinxEngine>();
    services.capture = [](CaptureKind kind, AudioFormat target) -> std::unique_ptr<AudioSource> {
        return std::make_unique<PulseCapture>(
            kind == CaptureKind::Microphone ? PulseCapture::Kind::Microphone : PulseCapture::Kind::SystemAudio, target);
    };
    services.requestMicAccess = [] { return PulseCapture::requestAccess(); };
    return services;
}

} // namespace doduvadiv::test
