/*
 * Feeds synthetic sine tones to SampleRateConverter and judges the 16 kHz mono 16-bit result by
 * format, length and pitch, not against stored samples. convert() may give nothing for a chunk
 * while the resampler still holds its samples, so the streaming tests add up whatever arrives.
 * flush() ends a stream by handing over the rest. The length tolerance depends on that last step:
 * under 200 frames where no flush is made, about 4 where one is.
 */
#include "support/TestMain.h"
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
    // Four bytes per float sample; zero frames give an empty buffer that still has a valid format.
    b.data.resize(frames * channels * 4);
    auto *out = reinterpret_cast<float *>(b.data.data());
    // phaseFrames is the number of source frames already sent, so successive chunks join into one
    // continuous wave. Restarting at zero would put a jump at each joint and disturb the crossing
    // count.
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
    // Zero counts as positive, so a sample landing exactly on zero cannot be counted as two
    // crossings. Empty input ends in 0/0, a NaN that fails the caller's "less than" check.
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
        // 4096 frames come to 1486.08 at 44.1 kHz and 1365.33 at 48 kHz; the fraction is dropped
        // before the 1024 frames are added.
        QCOMPARE(AudioFormatConverter::outputCapacity(4096, 44100, 16000), qint64(1486 + 1024));
        QCOMPARE(AudioFormatConverter::outputCapacity(4096, 48000, 16000), qint64(1365 + 1024));
    }

    void stereo48kBecomesMono16kAndKeepsThePitch() {
        SampleRateConverter c(kTarget);
        QByteArray all;
        // Serves both as the phase of the next chunk and as the total from which the expected
        // length is worked out.
        qint64 fed = 0;
        for (int i = 0; i < 20; ++i) {
            const auto out = c.convert(tone(48000, 2, 4096, 440, double(fed)));
            fed += 4096;
            if (out) {
                QCOMPARE(out->format, kTarget);
                all += out->data;
            }
        }
        // 20 chunks of 4096 are 81920 frames, a third of which is about 27307.
        const double expected = double(fed) * 16000 / 48000;
        QVERIFY(std::abs(all.size() / 2 - expected) < 200); // only the resampler's delay is missing
        // A 440 Hz sine crosses zero twice per period, hence 880.
        QVERIFY(std::abs(crossingsPerSecond(all, 16000) - 880) < 20);
    }

    // Read in chunks as a file is, then flushed at its end: nothing of the
    // last milliseconds is lost, and the converter is ready for a new file.
    void aWholeFileKeepsItsDuration_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("chunk");
        QTest::newRow("44.1 kHz mono") << 44100.0 << 1 << 1.2345 << qint64(4410);
        QTest::newRow("48 kHz stereo") << 48000.0 << 2 << 3.0 << qint64(4800);
        // 0.3 s is 6615 frames, fewer than the chunk size, so the whole input goes in with a
        // single call.
        QTest::newRow("22.05 kHz, one odd chunk") << 22050.0 << 1 << 0.3 << qint64(100000);
        QTest::newRow("8 kHz up") << 8000.0 << 1 << 2.5 << qint64(1024);
    }
    void aWholeFileKeepsItsDuration() {
        QFETCH(double, rate);
        QFETCH(int, channels);
        QFETCH(double, seconds);
        QFETCH(qint64, chunk);
        SampleRateConverter c(kTarget);
        // Rounded to whole frames: 1.2345 s at 44.1 kHz is 54441.45, so 54441 are fed, in twelve
        // full chunks and a last one of 1521.
        const auto total = qint64(std::llround(rate * seconds));
        // The second pass reuses the converter, so samples or state left over from the first would
        // show up as a wrong duration.
        for (int pass = 0; pass < 2; ++pass) {
            qint64 out = 0;
            for (qint64 fed = 0; fed < total; fed += chunk)
                if (auto b = c.convert(tone(rate, channels, qMin(chunk, total - fed), 440, double(fed))))
                    out += b->frameCount();
            if (auto tail = c.flush()) {
                QCOMPARE(tail->format, kTarget);
                out += tail->frameCount();
            }
            const double outSeconds = double(out) / 16000;
            // 0.00025 s is 4 samples at 16 kHz, tight enough to notice a lost resampler tail.
            QVERIFY2(std::abs(outSeconds - seconds) <= 0.00025, // a few samples of rounding
                     qPrintable(QStringLiteral("pass %1: %2 s in, %3 s out").arg(pass).arg(seconds).arg(outSeconds)));
        }
        QVERIFY(!c.flush()); // nothing left after a flush
    }

    void sameRateOnlyChangesLayout() {
        SampleRateConverter c(kTarget);
        // Only the channel count and sample type differ here, so no resampler delay applies and
        // the frame count must match exactly.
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
        // Ten chunks of 4410 frames make one second, so about 16000 samples are due. Keeping the
        // 48 kHz ratio would yield only 14700, well outside the tolerance.
        for (int i = 0; i < 10; ++i)
            if (auto out = c.convert(tone(44100, 1, 4410, 440, i * 4410.0)))
                all += out->data;
        QVERIFY(std::abs(all.size() / 2 - 16000) < 200);
    }

    void unusableBuffersGiveNothing() {
        SampleRateConverter c(kTarget);
        // Has data but a default format; the second case below is the reverse, a good format with
        // no frames.
        AudioBuffer noFormat;
        noFormat.data = QByteArray(100, '\0');
        QVERIFY(!c.convert(noFormat));
        QVERIFY(!c.convert(tone(48000, 1, 0)));
        // the next good buffer is converted afresh
        bool any = false;
        // The resampler may hold back its first output, so up to three buffers are allowed before
        // one must produce something.
        for (int i = 0; i < 3 && !any; ++i)
            any = c.convert(tone(48000, 1, 4096)).has_value();
        QVERIFY(any);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSampleRateConverter)
#include "tst_samplerateconverter.moc"
