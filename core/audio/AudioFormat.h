#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace doduvadiv {

// Sample layout of a stream of PCM audio: interleaved frames.
struct AudioFormat {
    enum class Sample { Float32, Int16 };

    double sampleRate = 0;
    int channels = 0;
    Sample sample = Sample::Float32;

    int bytesPerSample() const { return sample == Sample::Float32 ? 4 : 2; }
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    bool isValid() const { return sampleRate > 0 && channels > 0; }

    friend bool operator==(const AudioFormat &, const AudioFormat &) = default;
};

// One buffer of interleaved PCM audio in its format. The bytes are shared on
// copy, so handing a buffer to another thread costs no copy of the samples.
struct AudioBuffer {
    AudioFormat format;
    QByteArray data;

    qint64 frameCount() const {
        const int frame = format.bytesPerFrame();
        return frame > 0 ? data.size() / frame : 0;
    }
    double duration() const { return format.sampleRate > 0 ? double(frameCount()) / format.sampleRate : 0; }
};

} // namespace doduvadiv
