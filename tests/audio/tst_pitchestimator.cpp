/*
 * Drives PitchEstimator with sound computed in memory, so the right answer for each buffer is
 * known from the numbers that made it. Small generators build 16-bit sample buffers, which the
 * table rows bend, clip and join. Each end-of-utterance row goes through both endRise and
 * risesAtEnd, and the two must agree. Other cases check the pitch track of steady voices and the
 * answers for null, negative and zero arguments.
 */
#include "support/TestMain.h"
#include "audio/PitchEstimator.h"

#include <QTest>

#include <cmath>
#include <random>
#include <vector>

using namespace doduvadiv;

namespace {
constexpr int rate = 16000;

// A voice-like sound: harmonics falling off as 1/k over a pitch contour
// that is `hz` until `bendAt` seconds, then glides by `semitones` to the end.
std::vector<qint16> voice(double seconds, double hz, double bendAt = 1e9, double semitones = 0, double gain = 1) {
    std::vector<qint16> out(size_t(seconds * rate));
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        // The default bendAt of 1e9 seconds lies beyond every sample made here, so the pitch stays
        // level and the division is not reached.
        const double glide = t <= bendAt ? 0 : semitones * (t - bendAt) / (seconds - bendAt);
        // Phase is summed sample by sample, since frequency times time would bend the wave wrongly
        // while the frequency glides. Twelve semitones double the pitch: 170 Hz raised by 5 ends
        // near 170 * 2^(5/12) = 227 Hz.
        phase += 2 * M_PI * hz * std::pow(2.0, glide / 12) / rate;
        double v = 0;
        for (int k = 1; k <= 8; ++k)
            v += std::sin(k * phase) / k;
        // At gain 1 the sum peaks near 11000 and fits. At gain 8 it passes 32767 and is cut flat,
        // which makes the clipped row. Converting an out-of-range double to qint16 would be
        // undefined.
        out[i] = qint16(std::clamp(v * 6000 * gain, -32768.0, 32767.0));
    }
    return out;
}

std::vector<qint16> noise(double seconds, double level) {
    // The fixed seed starts the same random sequence on each call, so a failing row fails again on
    // the next run.
    std::mt19937 gen(7);
    std::normal_distribution<double> d(0, level);
    std::vector<qint16> out(size_t(seconds * rate));
    for (qint16 &s : out)
        s = qint16(std::clamp(d(gen), -32768.0, 32767.0));
    return out;
}

// A held C major chord: three notes, none of them a speaking voice's pitch.
std::vector<qint16> chord(double seconds) {
    std::vector<qint16> out(size_t(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        out[i] = qint16(5000 * (std::sin(2 * M_PI * 261.63 * t) + std::sin(2 * M_PI * 329.63 * t) +
                                std::sin(2 * M_PI * 392.0 * t)));
    }
    return out;
}

std::vector<qint16> operator+(std::vector<qint16> a, const std::vector<qint16> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

Q_DECLARE_METATYPE(std::vector<qint16>)

// The end of an utterance: rising ones are question cues; falling, level,
// silent, noisy, musical and clipped audio give no false cue and no crash.
class TestPitchEstimator : public QObject {
    Q_OBJECT
    enum Expect { Rises, NoCue, Unknown };

  private Q_SLOTS:
    void endOfUtterance_data() {
        QTest::addColumn<std::vector<qint16>>("audio");
        QTest::addColumn<int>("expect");
        QTest::newRow("rises 5 semitones") << voice(1.6, 170, 1.2, 5) << int(Rises);
        QTest::newRow("rises in a low voice") << voice(1.6, 95, 1.2, 4) << int(Rises);
        QTest::newRow("rises, clipped") << voice(1.6, 170, 1.2, 5, 8) << int(Rises);
        QTest::newRow("rises, then quiet noise") << voice(1.6, 170, 1.2, 5) + noise(0.3, 40) << int(Rises);
        QTest::newRow("falls") << voice(1.6, 170, 1.2, -5) << int(NoCue);
        QTest::newRow("level") << voice(1.6, 170) << int(NoCue);
        QTest::newRow("rises a semitone") << voice(1.6, 170, 1.2, 1) << int(NoCue);
        // The pitch glides from 150 to about 200 Hz by 0.8 s, then holds 190 Hz for another 0.8 s,
        // so a rise that is already over must not count.
        QTest::newRow("rise long before the end") << voice(0.8, 150, 0.4, 5) + voice(0.8, 190) << int(NoCue);
        QTest::newRow("silence") << std::vector<qint16>(rate * 2, 0) << int(Unknown);
        QTest::newRow("white noise") << noise(2, 3000) << int(Unknown);
        QTest::newRow("quiet hiss") << noise(2, 20) << int(Unknown);
        QTest::newRow("chord") << chord(2) << int(NoCue);
        QTest::newRow("full-scale square") << std::vector<qint16>(rate * 2, 32767) << int(Unknown);
        QTest::newRow("voiced too briefly") << std::vector<qint16>(rate, 0) + voice(0.08, 170) << int(Unknown);
        QTest::newRow("shorter than one frame") << voice(0.01, 170) << int(Unknown);
        QTest::newRow("empty") << std::vector<qint16>() << int(Unknown);
    }
    void endOfUtterance() {
        QFETCH(std::vector<qint16>, audio);
        QFETCH(int, expect);
        const std::optional<double> rise = PitchEstimator::endRise(audio.data(), qsizetype(audio.size()), rate);
        const QString seen = rise ? QString::number(*rise, 'f', 2) : QStringLiteral("none");
        switch (Expect(expect)) {
        case Rises:
            QVERIFY2(rise && *rise >= PitchEstimator::risingEndSemitones, qPrintable(seen));
            break;
        case NoCue:
            // Either answer passes here: no measurable rise, or one below the threshold. Unknown
            // is stricter and accepts only an empty result.
            QVERIFY2(!rise || *rise < PitchEstimator::risingEndSemitones, qPrintable(seen));
            break;
        case Unknown:
            QVERIFY2(!rise, qPrintable(seen));
            break;
        }
        QCOMPARE(PitchEstimator::risesAtEnd(audio.data(), qsizetype(audio.size()), rate),
                 Expect(expect) == Rises);
    }

    // Steady voices are tracked at their pitch, across the speaking range.
    void tracksThePitch_data() {
        QTest::addColumn<double>("hz");
        QTest::newRow("low") << 80.0;
        QTest::newRow("middle") << 150.0;
        QTest::newRow("high") << 320.0;
    }
    void tracksThePitch() {
        QFETCH(double, hz);
        const std::vector<qint16> audio = voice(0.5, hz);
        const std::vector<double> track = PitchEstimator::track(audio.data(), qsizetype(audio.size()), rate);
        // Half a second must yield at least 20 pitches. Without this check an empty track would
        // pass the loop below.
        QVERIFY(track.size() >= 20);
        // The tolerance is 2 %, or 1.6 Hz at 80 Hz, so a pitch reported an octave off fails.
        for (double f : track)
            QVERIFY2(std::abs(f - hz) <= hz * 0.02, qPrintable(QString::number(f)));
    }

    void nothingToReadGivesNothing() {
        QVERIFY(PitchEstimator::track(nullptr, 100, rate).empty());
        QVERIFY(!PitchEstimator::endRise(nullptr, 100, rate));
        const std::vector<qint16> audio = voice(1, 150);
        QVERIFY(PitchEstimator::track(audio.data(), -5, rate).empty());
        QVERIFY(!PitchEstimator::endRise(audio.data(), qsizetype(audio.size()), 0));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPitchEstimator)
#include "tst_pitchestimator.moc"
