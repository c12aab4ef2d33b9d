// Figures for on-device transcription: word accuracy and real-time factor on
// real recorded human speech (the product's search settings beside
// pocketsphinx's defaults and a narrowed search), and the CPU time that
// capture and conversion alone cost per second of audio. Run under
// scripts/with-services for the capture figure (it needs a PulseAudio server).
#include "PocketsphinxEngine.h"
#include "PocketsphinxRecognizer.h"
#include "PulseAudioProcessList.h"
#include "PulseCapture.h"
#include "SampleRateConverter.h"
#include "audio/LiveTranscriber.h"
#include "base/Async.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <vector>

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

// Real read speech with its transcripts: Debian's pocketsphinx-testdata
// (installed by scripts/install-deps) holds five sentences read from a
// LibriVox book and five recordings of playing-card names.
const char *kSpeechData = "/usr/share/pocketsphinx/test/data";

struct Recording {
    QString file;
    QStringList words;
};

QStringList wordsOf(const QString &text) {
    static const QRegularExpression noise(QStringLiteral("</?s>|\\([^)]*\\)"));
    QString t = text;
    t.remove(noise);
    return t.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Lines "<s> words </s> (id)"; the recording is <folder>/<id>.wav.
QList<Recording> readTranscripts(const QString &folder, const QString &transcripts) {
    QList<Recording> out;
    QFile f(folder + QLatin1Char('/') + transcripts);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    static const QRegularExpression id(QStringLiteral("\\(([^)]+)\\)\\s*$"));
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto m = id.match(line);
        const QString wav = folder + QLatin1Char('/') + m.captured(1) + QStringLiteral(".wav");
        if (m.hasMatch() && QFileInfo::exists(wav))
            out.append({wav, wordsOf(line)});
    }
    return out;
}

// Substitutions, deletions and insertions that turn `said` into `heard`.
int wordErrors(const QStringList &said, const QStringList &heard) {
    std::vector<int> row(size_t(heard.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= said.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const int up = row[size_t(j)];
            row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (said[i - 1] != heard[j - 1])});
            diagonal = up;
        }
    }
    return row.back();
}

struct Figures {
    double accuracy = 0;
    double realTime = 0;
    double audioSeconds = 0;
    int words = 0;
};

// Each recording through a fresh recogniser, as file transcription does;
// only the recognition is timed (the model loads once per meeting).
Figures measure(const QList<Recording> &recordings, const QStringList &options) {
    auto engine = std::make_shared<PocketsphinxEngine>();
    engine->setDecoderOptions(options);
    Figures fig;
    int errors = 0;
    double busy = 0;
    for (const Recording &rec : recordings) {
        auto recognizer = engine->makeRecognizer(QStringLiteral("en-US"));
        auto reader = engine->openFile(rec.file);
        auto converter = engine->makeConverter(recognizer->audioFormat());
        QString heard;
        const auto collect = [&](const SpeechResult &r) {
            if (r.isFinal)
                heard += r.text + QLatin1Char(' ');
        };
        QElapsedTimer timer;
        timer.start();
        const qint64 chunk = qint64(reader->format().sampleRate / 10);
        for (;;) {
            const AudioBuffer buffer = reader->read(chunk);
            if (buffer.frameCount() == 0)
                break;
            fig.audioSeconds += double(buffer.frameCount()) / buffer.format.sampleRate;
            if (auto converted = converter->convert(buffer))
                recognizer->process(*converted, collect);
        }
        if (auto tail = converter->flush())
            recognizer->process(*tail, collect);
        recognizer->finish(collect);
        busy += double(timer.nsecsElapsed()) / 1e9;
        errors += wordErrors(rec.words, wordsOf(heard));
        fig.words += int(rec.words.size());
    }
    fig.accuracy = fig.words ? 1.0 - double(errors) / fig.words : 0;
    fig.realTime = fig.audioSeconds > 0 ? busy / fig.audioSeconds : 0;
    return fig;
}

void benchTranscription() {
    auto engine = std::make_shared<PocketsphinxEngine>();
    if (!engine->supportedLocale("en-US")) {
        std::printf("transcribe: skipped (no US-English model)\n");
        return;
    }
    const QString data = QString::fromLatin1(kSpeechData);
    const QList<Recording> recordings =
        readTranscripts(data + "/librivox", "transcription") + readTranscripts(data + "/cards", "cards.transcription");
    if (recordings.isEmpty()) {
        std::printf("transcribe: skipped (no recorded speech; scripts/install-deps installs pocketsphinx-testdata)\n");
        return;
    }
    QElapsedTimer load;
    load.start();
    engine->makeRecognizer("en-US");
    std::printf("transcribe: model load %.2f s (once per transcriber)\n", load.elapsed() / 1000.0);

    struct Setting {
        const char *name;
        QStringList options;
    };
    // The product's settings first, then pocketsphinx's own defaults stated
    // outright, then the narrowed search this project once used.
    const QList<Setting> settings{
        {"product settings", {}},
        {"pocketsphinx defaults", PocketsphinxRecognizer::defaultSearchOptions()},
        {"narrowed (-maxhmmpf 3000)", {"-maxhmmpf", "3000"}},
    };
    double productAccuracy = 0, defaultAccuracy = 0;
    for (const Setting &s : settings) {
        const Figures fig = measure(recordings, s.options);
        if (&s == &settings[0]) {
            std::printf("transcribe: real read speech, %lld recordings, %.1f s, %d words\n",
                        static_cast<long long>(recordings.size()), fig.audioSeconds, fig.words);
            productAccuracy = fig.accuracy;
        }
        if (&s == &settings[1])
            defaultAccuracy = fig.accuracy;
        std::printf("transcribe: %-26s word accuracy %.3f (1 - WER), real-time factor %.3f\n", s.name, fig.accuracy,
                    fig.realTime);
    }
    std::printf("transcribe: goals: product accuracy >= pocketsphinx defaults (%s); real-time factor < 0.5 "
                "(a live meeting runs two transcribers)\n",
                productAccuracy >= defaultAccuracy ? "met" : "NOT MET");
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
    benchConversion();
    benchCapture();
    benchTranscription();
    return 0;
}
