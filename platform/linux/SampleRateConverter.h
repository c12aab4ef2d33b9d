#pragma once

#include "audio/AudioFormatConverter.h"

#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

namespace doduvadiv {

// Converts captured buffers to a transcriber's format with libsamplerate:
// channels are mixed (or copied) first, then the rate is changed by a
// streaming resampler that keeps its state from buffer to buffer for as long
// as the source format stays the same.
class SampleRateConverter : public AudioFormatConverter {
public:
    explicit SampleRateConverter(AudioFormat target);
    ~SampleRateConverter() override;
    SampleRateConverter(const SampleRateConverter &) = delete;
    SampleRateConverter &operator=(const SampleRateConverter &) = delete;

    const AudioFormat &target() const override { return m_target; }
    std::optional<AudioBuffer> convert(const AudioBuffer &buffer) override;
    std::optional<AudioBuffer> flush() override;

    // Whether a resampler exists (made on the first buffer that needs one).
    bool hasResampler() const { return m_state != nullptr; }

private:
    AudioBuffer targetBuffer(const float *samples, qint64 frames) const;

    AudioFormat m_target;
    SRC_STATE *m_state = nullptr;
    std::optional<AudioFormat> m_sourceFormat;
    std::vector<float> m_mixed;
    std::vector<float> m_resampled;
};

} // namespace doduvadiv
