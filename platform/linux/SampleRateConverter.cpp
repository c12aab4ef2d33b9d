/*
 * Turns captured audio into the target format in two stages, each with a reused scratch vector:
 * m_mixed takes float samples in the target's channel layout, m_resampled the same sound at the
 * target rate. convert() takes the buffers of a stream and flush() ends it, and both pass their
 * floats to targetBuffer() for the final sample type. The libsamplerate state carries filter
 * history between calls, so buffers must come in stream order.
 */
#include "SampleRateConverter.h"

#include <samplerate.h>

#include <cstring>

namespace doduvadiv {

SampleRateConverter::SampleRateConverter(AudioFormat target) : m_target(target) {}

SampleRateConverter::~SampleRateConverter() {
    if (m_state)
        src_delete(m_state);
}

std::optional<AudioBuffer> SampleRateConverter::convert(const AudioBuffer &buffer) {
    if (buffer.format == m_target)
        return buffer;
    const AudioFormat &source = buffer.format;
    if (!source.isValid() || !m_target.isValid())
        return std::nullopt;
    const qint64 frames = buffer.frameCount();
    if (frames <= 0)
        return std::nullopt;
    const bool resample = source.sampleRate != m_target.sampleRate;

    if (!m_sourceFormat || *m_sourceFormat != source) {
        if (m_state) {
            src_delete(m_state);
            m_state = nullptr;
        }
        // Cleared before src_new so that a failed creation leaves no remembered format, and the
        // next buffer tries again.
        m_sourceFormat.reset();
        if (resample) {
            int error = 0;
            // Built for the target's channel count, because mixing comes before resampling.
            m_state = src_new(SRC_SINC_FASTEST, m_target.channels, &error);
            if (!m_state)
                return std::nullopt;
        }
        m_sourceFormat = source;
    }

    // 1. Samples as floats, in the target's channel layout.
    const int inCh = source.channels;
    const int outCh = m_target.channels;
    // Zero-filled, so target channels without a source channel stay silent: with 2 in and 4 out,
    // channels 2 and 3 keep 0.
    m_mixed.assign(size_t(frames) * size_t(outCh), 0.0f);
    auto sampleAt = [&](qint64 frame, int channel) -> float {
        const qint64 index = frame * inCh + channel;
        if (source.sample == AudioFormat::Sample::Float32) {
            float v;
            // Copied bytewise because the byte array promises no alignment for float.
            std::memcpy(&v, buffer.data.constData() + index * 4, 4);
            return v;
        }
        qint16 v;
        std::memcpy(&v, buffer.data.constData() + index * 2, 2);
        // Scales to -1 up to just under 1: -32768 gives -1.0, 16384 gives 0.5.
        return float(v) / 32768.0f;
    };
    for (qint64 f = 0; f < frames; ++f) {
        float *out = m_mixed.data() + f * outCh;
        if (outCh == 1) {
            float sum = 0;
            for (int c = 0; c < inCh; ++c)
                sum += sampleAt(f, c);
            // The mean rather than the sum keeps the mix in range: 0.5 and 0.25 give 0.375.
            out[0] = sum / float(inCh);
        } else if (inCh == 1) {
            const float v = sampleAt(f, 0);
            for (int c = 0; c < outCh; ++c)
                out[c] = v;
        } else {
            for (int c = 0; c < qMin(inCh, outCh); ++c)
                out[c] = sampleAt(f, c);
        }
    }

    // 2. The rate.
    const float *result = m_mixed.data();
    qint64 outFrames = frames;
    if (resample) {
        const qint64 capacity = outputCapacity(frames, source.sampleRate, m_target.sampleRate);
        m_resampled.resize(size_t(capacity) * size_t(outCh));
        SRC_DATA data{};
        data.data_in = m_mixed.data();
        data.input_frames = long(frames);
        data.data_out = m_resampled.data();
        data.output_frames = long(capacity);
        // Output rate over input rate: 16000 to 48000 gives 3.
        data.src_ratio = m_target.sampleRate / source.sampleRate;
        // More input may follow, so the filter keeps its trailing samples for the next call or for
        // flush().
        data.end_of_input = 0;
        if (src_process(m_state, &data) != 0)
            return std::nullopt;
        outFrames = data.output_frames_gen;
        result = m_resampled.data();
    }
    // The filter may take in a short buffer without giving any frames yet, so an empty result here
    // need not mean failure.
    if (outFrames <= 0)
        return std::nullopt;
    return targetBuffer(result, outFrames);
}

AudioBuffer SampleRateConverter::targetBuffer(const float *samples, qint64 frames) const {
    AudioBuffer out;
    out.format = m_target;
    const qint64 count = frames * m_target.channels;
    out.data.resize(count * m_target.bytesPerSample());
    // Floats are copied as they are; for 16-bit output libsamplerate scales and clips them.
    if (m_target.sample == AudioFormat::Sample::Float32)
        std::memcpy(out.data.data(), samples, size_t(count) * 4);
    else
        src_float_to_short_array(samples, reinterpret_cast<short *>(out.data.data()), int(count));
    return out;
}

// Returns nothing when no resampler was needed, since nothing is held back then.
std::optional<AudioBuffer> SampleRateConverter::flush() {
    if (!m_state || !m_sourceFormat)
        return std::nullopt;
    // The resampler's filter holds the last few milliseconds back until it is
    // told the input ended; drain it, then start afresh for the next stream.
    const int outCh = m_target.channels;
    constexpr long chunk = 1024;
    std::vector<float> tail;
    m_resampled.resize(size_t(chunk) * size_t(outCh));
    float none = 0;
    // A tail of 1500 frames would come out as 1024, then 476, and the empty third round ends the
    // loop.
    for (;;) {
        SRC_DATA data{};
        data.data_in = &none;
        data.input_frames = 0;
        data.data_out = m_resampled.data();
        data.output_frames = chunk;
        data.src_ratio = m_target.sampleRate / m_sourceFormat->sampleRate;
        data.end_of_input = 1;
        if (src_process(m_state, &data) != 0 || data.output_frames_gen <= 0)
            break;
        tail.insert(tail.end(), m_resampled.begin(), m_resampled.begin() + data.output_frames_gen * outCh);
    }
    // Clears the filter history but keeps the converter; m_sourceFormat stays too, so a next
    // stream in the same format reuses it.
    src_reset(m_state);
    if (tail.empty())
        return std::nullopt;
    return targetBuffer(tail.data(), qint64(tail.size()) / outCh);
}

} // namespace doduvadiv
