#pragma once

#include "audio/AudioFormat.h"

#include <optional>

namespace doduvadiv {

// Converts buffers from a capture source into a transcriber's format. One
// converter belongs to one capture and is used from that capture's thread
// only. A buffer already in the target format is handed back as it is.
class AudioFormatConverter {
public:
    virtual ~AudioFormatConverter() = default;
    virtual const AudioFormat &target() const = 0;
    // The buffer in the target format, or nothing when it cannot be converted
    // (that buffer is skipped; the next one is tried afresh).
    virtual std::optional<AudioBuffer> convert(const AudioBuffer &buffer) = 0;
    // End of input: what the converter still holds (a resampler keeps a few
    // milliseconds back), or nothing. The next buffer starts a new stream.
    virtual std::optional<AudioBuffer> flush() { return std::nullopt; }

    // Frames of output room for one input buffer: the resampled length plus headroom.
    static qint64 outputCapacity(qint64 frames, double sourceRate, double targetRate) {
        return qint64(double(frames) * targetRate / sourceRate) + 1024;
    }
};

} // namespace doduvadiv
