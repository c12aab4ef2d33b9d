#pragma once

#include "audio/AudioSource.h"

#include <QString>
#include <memory>

namespace doduvadiv {

// Captures and the microphone check from the sound module (the one
// OnDemandAudioProcessList loads). A capture made before the module is
// mapped maps it there and then; without the module a capture fails its
// start with a text saying why, and access is refused. Main thread.
class OnDemandCapture {
public:
    OnDemandCapture() = delete;

    static std::unique_ptr<AudioSource> make(bool microphone, AudioFormat target);
    static QCoro::Task<bool> requestAccess();
};

} // namespace doduvadiv
