#pragma once

#include "audio/AudioFormatConverter.h"
#include "audio/AudioSource.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace doduvadiv {

// A PulseAudio record stream: the default source (the microphone) or the
// default sink's monitor (everything the computer plays, mixed to mono).
// Buffers of about 4096 frames arrive on PulseAudio's own thread in the
// device's format, are converted there to the target format and handed to
// the buffer handler.
class PulseCapture : public AudioSource {
public:
    enum class Kind { Microphone, SystemAudio };

    static constexpr int framesPerBuffer = 4096;

    PulseCapture(Kind kind, AudioFormat target, std::unique_ptr<AudioFormatConverter> converter = nullptr);
    ~PulseCapture() override;
    PulseCapture(const PulseCapture &) = delete;
    PulseCapture &operator=(const PulseCapture &) = delete;

    void start() override;
    void stop() override;
    bool isRunning() const override;

    Kind kind() const { return m_kind; }
    // The device actually recorded ("microphone", "speakers.monitor"); empty before start.
    QString deviceName() const;
    // The device's own format as recorded, before conversion.
    AudioFormat sourceFormat() const;

    // Whether the application may record: a default source exists and
    // can be opened. Never prompts.
    static bool requestAccess();

private:
    void fail(const QString &text); // capture thread, lock held
    void deliver(const void *data, size_t bytes); // capture thread, lock held

    Kind m_kind;
    AudioFormat m_target;
    std::unique_ptr<AudioFormatConverter> m_converter;
    std::unique_ptr<AudioFormatConverter> m_givenConverter;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    AudioFormat m_sourceFormat;
    QString m_device;
    bool m_stopping = false;
    bool m_failed = false;
    std::atomic<bool> m_running{false};
    mutable std::mutex m_infoMutex;
};

} // namespace doduvadiv
