#pragma once

#include "audio/AudioFormatConverter.h"
#include "audio/AudioSource.h"

#include <QString>
#include <memory>

namespace doduvadiv {

// A PulseAudio record stream: the default source (the microphone) or the
// default sink's monitor (everything the computer plays, mixed to mono).
// Lives on its owner's thread. start() talks to the server on a worker
// thread and comes back on the owner's thread; each step waits at most 5 s.
// Buffers of about 4096 frames arrive on this capture's PulseAudio thread in
// the device's format, are converted there to the target format and handed
// to the buffer handler; the error handler is called on that same thread.
class PulseCapture : public AudioSource {
public:
    enum class Kind { Microphone, SystemAudio };

    static constexpr int framesPerBuffer = 4096;

    PulseCapture(Kind kind, AudioFormat target, std::unique_ptr<AudioFormatConverter> converter = nullptr);
    ~PulseCapture() override;
    PulseCapture(const PulseCapture &) = delete;
    PulseCapture &operator=(const PulseCapture &) = delete;

    QCoro::Task<void> start() override;
    void stop() override;
    bool isRunning() const override;

    Kind kind() const { return m_kind; }
    // The device actually recorded ("microphone", "speakers.monitor"); empty before start.
    QString deviceName() const;
    // The device's own format as recorded, before conversion.
    AudioFormat sourceFormat() const;

    // Whether the application may record: a default source exists and
    // can be opened. Never prompts.
    static QCoro::Task<bool> requestAccess();

    class Session; // one start's PulseAudio objects

private:
    struct Shared; // what a start still running needs after the capture is gone

    Kind m_kind;
    AudioFormat m_target;
    std::unique_ptr<AudioFormatConverter> m_givenConverter;
    std::shared_ptr<Shared> m_shared;
};

} // namespace doduvadiv
