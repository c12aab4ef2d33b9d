#pragma once

#include "audio/AudioFormat.h"

#include <functional>

namespace doduvadiv {

// A live stream of captured audio (the microphone, or everything the computer
// plays). Buffers and errors arrive on the capture's own thread: handlers only
// hand them on (a transcriber's append is safe from any thread) and must not
// call start or stop from there.
class AudioSource {
public:
    using BufferHandler = std::function<void(const AudioBuffer &)>;
    using ErrorHandler = std::function<void(const QString &)>;

    virtual ~AudioSource() = default;

    // Starts capturing; throws CaptureFailure with the text for the user.
    // Blocks for at most a few seconds while the sound server answers.
    virtual void start() = 0;
    // Stops capturing; never fails, safe without start, after a failed start
    // and when called twice. A stopped source can be started again.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // Every converted buffer, in the transcriber's format.
    void setOnBuffer(BufferHandler handler) { m_onBuffer = std::move(handler); }
    // A failure while capturing (the server went away, the device vanished).
    void setOnError(ErrorHandler handler) { m_onError = std::move(handler); }

protected:
    BufferHandler m_onBuffer;
    ErrorHandler m_onError;
};

} // namespace doduvadiv
