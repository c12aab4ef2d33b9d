#pragma once

#include "audio/AudioFormat.h"
#include "audio/AudioSource.h"

#include <functional>
#include <memory>

namespace doduvadiv {

// Which sound a capture records: the user's microphone or what the computer plays (the call).
enum class CaptureKind { Microphone, SystemAudio };

// Makes a capture of that kind whose buffers come converted to `target`, the
// transcriber's format. The application passes the platform's captures; tests
// pass scripted ones. Called on the main thread; the capture is started later.
using CaptureFactory = std::function<std::unique_ptr<AudioSource>(CaptureKind kind, AudioFormat target)>;

} // namespace doduvadiv
