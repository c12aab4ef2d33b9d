#include "audio/PitchEstimator.h"

#include <algorithm>
#include <cmath>

namespace doduvadiv::PitchEstimator {

namespace {
constexpr double framesPerSecond = 100;
constexpr double windowSeconds = 0.03;
// YIN's threshold on the normalised difference: below it a lag is a period.
constexpr double periodThreshold = 0.15;
// Frames quieter than this share of the loudest one are pauses or breath.
constexpr double quietShare = 0.08;
// Below this level (of 32768) a frame is silence whatever the rest is.
constexpr double silenceLevel = 60;
// A voiced frame this far (semitones) from the contour's median is an
// octave slip of the estimate, not the voice.
constexpr double slipSemitones = 7;
// The end is read from the last frames of the contour.
constexpr int endFrames = 6;

double semitones(double from, double to) {
    return 12.0 * std::log2(to / from);
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    const auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}
} // namespace

std::vector<double> track(const qint16 *samples, qsizetype count, int sampleRate) {
    std::vector<double> pitch;
    if (!samples || count <= 0 || sampleRate < 8000)
        return pitch;
    const qsizetype hop = qsizetype(sampleRate / framesPerSecond);
    const qsizetype window = qsizetype(sampleRate * windowSeconds);
    const qsizetype tauMin = qsizetype(sampleRate / maxHz);
    const qsizetype tauMax = qsizetype(std::ceil(sampleRate / minHz));
    const qsizetype span = window + tauMax + 1;
    if (count < span)
        return pitch;
    const qsizetype frames = (count - span) / hop + 1;

    std::vector<double> level(size_t(frames), 0.0);
    double loudest = 0;
    for (qsizetype f = 0; f < frames; ++f) {
        double sum = 0;
        const qint16 *x = samples + f * hop;
        for (qsizetype j = 0; j < window; ++j)
            sum += double(x[j]) * double(x[j]);
        level[size_t(f)] = std::sqrt(sum / double(window));
        loudest = std::max(loudest, level[size_t(f)]);
    }

    pitch.assign(size_t(frames), 0.0);
    std::vector<double> diff(size_t(tauMax + 2), 0.0);
    for (qsizetype f = 0; f < frames; ++f) {
        if (level[size_t(f)] < silenceLevel || level[size_t(f)] < quietShare * loudest)
            continue;
        const qint16 *x = samples + f * hop;
        for (qsizetype tau = 1; tau <= tauMax + 1; ++tau) {
            double d = 0;
            for (qsizetype j = 0; j < window; ++j) {
                const double delta = double(x[j]) - double(x[j + tau]);
                d += delta * delta;
            }
            diff[size_t(tau)] = d;
        }
        // Cumulative mean normalised difference, in place.
        double running = 0;
        for (qsizetype tau = 1; tau <= tauMax + 1; ++tau) {
            running += diff[size_t(tau)];
            diff[size_t(tau)] = running > 0 ? diff[size_t(tau)] * double(tau) / running : 1.0;
        }
        qsizetype best = -1;
        for (qsizetype tau = tauMin; tau <= tauMax; ++tau) {
            if (diff[size_t(tau)] < periodThreshold) {
                while (tau + 1 <= tauMax && diff[size_t(tau + 1)] < diff[size_t(tau)])
                    ++tau;
                best = tau;
                break;
            }
        }
        if (best < 0)
            continue; // no clear period: unvoiced
        // The minimum between samples, from the parabola through its neighbours.
        double lag = double(best);
        const double a = diff[size_t(best - 1)], b = diff[size_t(best)], c = diff[size_t(best + 1)];
        const double curve = a + c - 2 * b;
        if (curve > 0)
            lag += std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
        const double hz = double(sampleRate) / lag;
        if (hz >= minHz && hz <= maxHz)
            pitch[size_t(f)] = hz;
    }
    return pitch;
}

std::optional<double> endRise(const qint16 *samples, qsizetype count, int sampleRate) {
    if (!samples || count <= 0 || sampleRate < 8000)
        return std::nullopt;
    // The frames of the window need their lags' worth of audio beyond them.
    const qsizetype take = qsizetype(sampleRate * (endWindowSeconds + windowSeconds)) +
                           qsizetype(std::ceil(sampleRate / minHz)) + 1;
    const qsizetype from = std::max<qsizetype>(0, count - take);
    const std::vector<double> frames = track(samples + from, count - from, sampleRate);
    std::vector<double> voiced;
    for (double hz : frames)
        if (hz > 0)
            voiced.push_back(hz);
    if (int(voiced.size()) < minVoicedFrames)
        return std::nullopt;
    const double centre = median(voiced);
    std::vector<double> contour;
    for (double hz : voiced)
        if (std::abs(semitones(centre, hz)) <= slipSemitones)
            contour.push_back(hz);
    if (int(contour.size()) < minVoicedFrames)
        return std::nullopt;
    // Three-frame medians: one stray frame moves neither the end nor the low point.
    std::vector<double> smooth(contour.size());
    for (size_t i = 0; i < contour.size(); ++i) {
        const size_t lo = i == 0 ? 0 : i - 1, hi = std::min(contour.size() - 1, i + 1);
        smooth[i] = median(std::vector<double>(contour.begin() + std::ptrdiff_t(lo), contour.begin() + std::ptrdiff_t(hi + 1)));
    }
    const auto endStart = smooth.end() - endFrames;
    const double end = median(std::vector<double>(endStart, smooth.end()));
    const double low = *std::min_element(smooth.begin(), endStart);
    return semitones(low, end);
}

bool risesAtEnd(const qint16 *samples, qsizetype count, int sampleRate) {
    const std::optional<double> rise = endRise(samples, count, sampleRate);
    return rise && *rise >= risingEndSemitones;
}

} // namespace doduvadiv::PitchEstimator
