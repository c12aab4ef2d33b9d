// Figures for on-device transcription: the real-time factor of transcribing a
// 60-second espeak-ng recording from a file, and the CPU time that capture and
// conversion alone cost per second of audio. Run under scripts/with-services
// for the capture figure (it needs a PulseAudio server).
#include "PocketsphinxEngine.h"
#include "PulseAudioProcessList.h"
#include "PulseCapture.h"
#include "SampleRateConverter.h"
#include "audio/LiveTranscriber.h"
#include "base/Async.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>

using namespace doduvadiv;

namespace {
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

const char *kText =
    "Good morning everyone and thank you for joining the weekly planning meeting. "
    "First we will look at the quarterly numbers, then at the launch plan for the new release. "
    "Sales grew by twelve percent this quarter, mostly in the enterprise segment, and churn went down. "
    "The support team closed more tickets than last month and the backlog is now under two hundred. "
    "For the launch we still need the final pricing, the documentation and a date for the webinar. "
    "Anna will send the draft of the announcement on Friday and Ben will check the numbers with finance. "
    "Please add your questions to the agenda before Thursday so that we can go through them together. "
    "If there is nothing else, we can move on to the hiring update and the plans for the next sprint. "
    "The project is on schedule and the team is confident that we can deliver the first version next month.";

// Speaks the text, then cuts or pads it to exactly `seconds` with sox.
QString recording(const QString &dir, double seconds) {
    const QString raw = dir + "/raw.wav", out = dir + "/speech60.wav";
    QProcess p;
    p.start("espeak-ng", {"-s", "150", "-w", raw, "--", QString::fromLatin1(kText)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    p.start("sox", {raw, out, "pad", "0", QString::number(seconds), "trim", "0", QString::number(seconds)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return out;
}

void benchTranscription(const QString &dir) {
    const double audioSeconds = 60.0;
    const QString file = recording(dir, audioSeconds);
    if (file.isEmpty()) {
        std::printf("transcribe: skipped (espeak-ng or sox missing)\n");
        return;
    }
    auto engine = std::make_shared<PocketsphinxEngine>();
    if (!engine->supportedLocale("en-US")) {
        std::printf("transcribe: skipped (no US-English model)\n");
        return;
    }
    // Model loading is timed apart: it happens once per meeting.
    QElapsedTimer load;
    load.start();
    engine->makeRecognizer("en-US");
    const double loadSeconds = load.elapsed() / 1000.0;

    LiveTranscriber transcriber(engine, "en-US");
    std::atomic<int> finals{0};
    std::atomic<int> words{0};
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    doduvadiv::waitFor(transcriber.transcribe(file, {}, [&](const LiveTranscriber::Update &u) {
        if (u.isFinal()) {
            ++finals;
            words += int(u.text.split(' ', Qt::SkipEmptyParts).size());
        }
    }));
    const double wallSeconds = wall.elapsed() / 1000.0 - loadSeconds;
    const double cpu = cpuSeconds() - cpu0;
    std::printf("transcribe: %.0f s of speech, %d final segments, %d words\n", audioSeconds, finals.load(), words.load());
    std::printf("transcribe: model load %.2f s (once per transcriber)\n", loadSeconds);
    std::printf("transcribe: real-time factor %.3f (wall, model load excluded; goal < 0.3)\n", wallSeconds / audioSeconds);
    std::printf("transcribe: CPU %.3f s per second of audio (one core)\n", (cpu - loadSeconds) / audioSeconds);
}

void benchConversion() {
    // 60 s of 48 kHz stereo float in 4096-frame buffers, as a microphone delivers them.
    const AudioFormat source{48000, 2, AudioFormat::Sample::Float32};
    SampleRateConverter converter(PocketsphinxEngine::recognizerFormat());
    AudioBuffer buffer;
    buffer.format = source;
    buffer.data.resize(4096 * source.bytesPerFrame());
    auto *samples = reinterpret_cast<float *>(buffer.data.data());
    for (int i = 0; i < 4096 * 2; ++i)
        samples[i] = float(0.3 * std::sin(i * 0.05));
    const int buffers = int(60.0 * 48000 / 4096);
    const double cpu0 = cpuSeconds();
    qint64 out = 0;
    for (int i = 0; i < buffers; ++i)
        if (auto b = converter.convert(buffer))
            out += b->frameCount();
    const double cpu = cpuSeconds() - cpu0;
    const double audio = buffers * 4096.0 / 48000.0;
    std::printf("convert: 48 kHz stereo float → 16 kHz mono int16: %.4f %% of a core (%lld frames out)\n",
                100.0 * cpu / audio, static_cast<long long>(out));
}

void benchCapture() {
    {
        PulseAudioProcessList probe;
        doduvadiv::waitFor(probe.running(AudioProcessList::Direction::Input));
        if (!probe.isConnected()) {
            std::printf("capture: skipped (no PulseAudio server; run under scripts/with-services)\n");
            return;
        }
    }
    const double seconds = 10.0;
    PulseCapture mic(PulseCapture::Kind::Microphone, PocketsphinxEngine::recognizerFormat());
    PulseCapture call(PulseCapture::Kind::SystemAudio, PocketsphinxEngine::recognizerFormat());
    std::atomic<qint64> frames{0};
    mic.setOnBuffer([&](const AudioBuffer &b) { frames += b.frameCount(); });
    call.setOnBuffer([&](const AudioBuffer &b) { frames += b.frameCount(); });
    try {
        doduvadiv::waitFor(mic.start());
        doduvadiv::waitFor(call.start());
    } catch (const Error &e) {
        std::printf("capture: skipped (%s)\n", e.what());
        return;
    }
    const double cpu0 = cpuSeconds();
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const double cpu = cpuSeconds() - cpu0;
    mic.stop();
    call.stop();
    // Two streams ran: per stream and second of audio.
    std::printf("capture: microphone + call audio with conversion: %.3f %% of a core per stream (goal < 1 %%), "
                "%.1f s of 16 kHz audio delivered\n",
                100.0 * cpu / seconds / 2.0, double(frames.load()) / 16000.0);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    benchConversion();
    benchCapture();
    benchTranscription(dir.path());
    return 0;
}
