#include "SampleRateConverter.h"

#include <QTest>

#include <cmath>
#include <cstring>

using namespace doduvadiv;

namespace {
const AudioFormat kTarget{16000, 1, AudioFormat::Sample::Int16};

// A sine tone as interleaved floats, the same on every channel.
AudioBuffer tone(double rate, int channels, qint64 frames, double hz = 440, double phaseFrames = 0) {
    AudioBuffer b;
    b.format = AudioFormat{rate, channels, AudioFormat::Sample::Float32};
    b.data.resize(frames * channels * 4);
    auto *out = reinterpret_cast<float *>(b.data.data());
    for (qint64 f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[f * channels + c] = float(0.5 * std::sin(2 * M_PI * hz * (f + phaseFrames) / rate));
    return b;
}

// Zero crossings per second of 16-bit mono audio: about twice the frequency.
double crossingsPerSecond(const QByteArray &pcm, double rate) {
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const qint64 n = pcm.size() / 2;
    int crossings = 0;
    for (qint64 i = 1; i < n; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    return crossings / (double(n) / rate);
}
} // namespace

class TestSampleRateConverter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bufferInTheTargetFormatPassesThrough() {
        SampleRateConverter c(kTarget);
        AudioBuffer b;
        b.format = kTarget;
        b.data = QByteArray(3200, '\1');
        const auto out = c.convert(b);
        QVERIFY(out);
        QCOMPARE(out->data.constData(), b.data.constData()); // the same samples, not a copy
        QVERIFY(!c.hasResampler());
    }

    void outputRoomIsResampledLengthPlusHeadroom() {
        QCOMPARE(AudioFormatConverter::outputCapacity(4096, 44100, 16000), qint64(1486 + 1024));
        QCOMPARE(AudioFormatConverter::outputCapacity(4096, 48000, 16000), qint64(1365 + 1024));
    }

    void stereo48kBecomesMono16kAndKeepsThePitch() {
        SampleRateConverter c(kTarget);
        QByteArray all;
        qint64 fed = 0;
        for (int i = 0; i < 20; ++i) {
            const auto out = c.convert(tone(48000, 2, 4096, 440, double(fed)));
            fed += 4096;
            if (out) {
                QCOMPARE(out->format, kTarget);
                all += out->data;
            }
        }
        const double expected = double(fed) * 16000 / 48000;
        QVERIFY(std::abs(all.size() / 2 - expected) < 200); // only the resampler's delay is missing
        QVERIFY(std::abs(crossingsPerSecond(all, 16000) - 880) < 20);
    }

    void sameRateOnlyChangesLayout() {
        SampleRateConverter c(kTarget);
        const auto out = c.convert(tone(16000, 2, 1600));
        QVERIFY(out);
        QCOMPARE(out->frameCount(), qint64(1600));
        QVERIFY(!c.hasResampler());
    }

    void aNewSourceFormatGetsANewResampler() {
        SampleRateConverter c(kTarget);
        c.convert(tone(48000, 1, 4096));
        QVERIFY(c.hasResampler());
        QByteArray all;
        for (int i = 0; i < 10; ++i)
            if (auto out = c.convert(tone(44100, 1, 4410, 440, i * 4410.0)))
                all += out->data;
        QVERIFY(std::abs(all.size() / 2 - 16000) < 200);
    }

    void unusableBuffersGiveNothing() {
        SampleRateConverter c(kTarget);
        AudioBuffer noFormat;
        noFormat.data = QByteArray(100, '\0');
        QVERIFY(!c.convert(noFormat));
        QVERIFY(!c.convert(tone(48000, 1, 0)));
        // the next good buffer is converted afresh
        bool any = false;
        for (int i = 0; i < 3 && !any; ++i)
            any = c.convert(tone(48000, 1, 4096)).has_value();
        QVERIFY(any);
    }
};

QTEST_GUILESS_MAIN(TestSampleRateConverter)
#include "tst_samplerateconverter.moc"
