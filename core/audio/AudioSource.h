#pragma once

#include "audio/AudioFormat.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace doduvadiv {

// A live stream of captured audio (the microphone, or everything the computer
// plays). Created, started and stopped on one thread (the owner's, normally
// the main thread). Buffers and errors arrive on the capture's own thread (see
// the back end's header): handlers only hand them on (a transcriber's append
// is safe from any thread, anything else goes to the owner with a queued call)
// and must not call start or stop from there.
class AudioSource {
public:
    using BufferHandler = std::function<void(const AudioBuffer &)>;
    using ErrorHandler = std::function<void(const QString &)>;

    virtual ~AudioSource() = default;

    // Starts capturing. The sound server is asked off the owner's thread, so
    // the owner's event loop keeps running meanwhile; a server that does not
    // answer fails the start after a bounded wait. Throws CaptureFailure with
    // the text for the user, or CancelledError when stop (or the source's
    // end) came first. Handlers set before start are the ones it uses.
    virtual QCoro::Task<void> start() = 0;
    // Stops capturing without waiting for the sound server; never fails, safe
    // without start, during a start, after a failed start and when called
    // twice. Once it returns no handler runs. A stopped source can be started again.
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
