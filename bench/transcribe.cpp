// Figures for on-device transcription: word accuracy and real-time factor on
// real recorded human speech (the product's search settings beside
// pocketsphinx's defaults and a narrowed search, with and without a
// vocabulary unrelated to it), how often the user's own terms are heard in a
// spoken set the bench makes with Festival (with and without them as
// vocabulary), terms heard where nobody said one, the share of spoken
// questions that reach the hint engine as questions, the cost of rebuilding
// the vocabulary's language model, and the CPU time that capture and
// conversion alone cost per second of audio. Run under scripts/with-services
// for the capture figure (it needs a PulseAudio server).
//
// --weights=0.05,0.1,0.2 measures the spoken set at other term weights (how
// PocketsphinxRecognizer::termModelWeight was chosen); --search="-maxwpf 20"
// adds a row of other search settings on the read speech and on the spoken
// set; --spoken-only runs the spoken set alone; --misses lists what was heard
// where a term or a question was missed or a term heard that was not said;
// --rebuild-only times the vocabulary's build and the delay it adds alone;
// --read-only measures the read speech alone; --partials measures the rules
// by which a term in the tentative text counts as certain (how
// PartialTerms::productRule was chosen); --end-of-speech sweeps the
// voice detector's trailing silence and the final passes (how
// PocketsphinxRecognizer::trailingSilenceFrames was chosen), or the settings
// given with --search.
#include "PocketsphinxEngine.h"
#include "PocketsphinxRecognizer.h"
#include "PulseAudioProcessList.h"
#include "PulseCapture.h"
#include "SampleRateConverter.h"
#include "audio/LiveTranscriber.h"
#include "base/TermMatch.h"
#include "hints/PartialTerms.h"
#include "base/Async.h"
#include "base/FreedMemory.h"
#include "festival.h"
#include "spoken_terms.h"
#include "timing.h"
#include "transcribe_questions.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>

#include <sndfile.h>

#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <algorithm>
#include <vector>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>

using namespace doduvadiv;
using doduvadiv::bench::kPack;
using doduvadiv::bench::kTermSentences;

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
    double realTime = 0; // CPU time of the recognising thread per second of audio
    double audioSeconds = 0;
    int words = 0;
    int errors = 0;
    double busy = 0;
};

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// One recording through a fresh recogniser, as file transcription does;
// only the recognition is timed (the model, the vocabulary and the search
// over them are made once per meeting: an empty vocabulary builds the
// general model's search here rather than at the first audio).
void measureOne(const Recording &rec, PocketsphinxEngine &engine, const QStringList &vocabulary, Figures &fig) {
    auto recognizer = engine.makeRecognizer(QStringLiteral("en-US"));
    recognizer->setContextualStrings(LiveTranscriber::vocabularyStrings(vocabulary));
    recognizer->awaitVocabulary();
    auto reader = engine.openFile(rec.file);
    auto converter = engine.makeConverter(recognizer->audioFormat());
    QString heard;
    const auto collect = [&](const SpeechResult &r) {
        if (r.isFinal)
            heard += r.text + QLatin1Char(' ');
    };
    const double cpu0 = threadCpuSeconds();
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
    fig.busy += threadCpuSeconds() - cpu0;
    fig.errors += wordErrors(rec.words, wordsOf(heard));
    fig.words += int(rec.words.size());
}

// ---- The user's terms, spoken ----

// A vocabulary that has nothing to do with the read-speech recordings.
const QStringList kUnrelated = kPack;

// Sentences that name no term, among them statements that open like a
// question ("what a day", "how nice", "when we shipped it, it broke").
const QStringList kPlainSentences{
    "The weather was lovely over the weekend.",
    "I will send the notes to everyone tomorrow.",
    "What a day it has been.",
    "How nice of you to join us.",
    "When we shipped it, it broke.",
    "Thanks everyone for coming today.",
    "Let us take a short break now.",
    "The new office opens in the summer.",
    "My train was late again this morning.",
    "We hired two new people last month.",
    "Please read the document before the meeting.",
    "The coffee machine on the third floor is broken.",
    "I think we are nearly done here.",
    "Which is why we changed the order.",
    "She found the answer in the old report.",
    "The team lunch is on Friday at noon.",
    "We should celebrate when this is over.",
    "The numbers look good this month.",
    "He is on holiday until next Wednesday.",
    "Let me check my calendar and get back to you.",
    "We talked about this at length last time.",
    "The printer needs more paper.",
    "That sounds like a good idea to me.",
    "The kids start school next week.",
    "Our guests arrive in the evening.",
    "I agree with what was said before.",
    "The slides are in the email I sent.",
    "We finished the first part yesterday.",
    "Somebody left an umbrella in the room.",
    "The parking lot will be closed on Sunday.",
    "Where we ended up was fine in the end.",
    "The music at the party was too loud.",
    "I have another call in ten minutes.",
    "The project started three years ago.",
    "We can talk about it next time.",
    "The sales team had a great quarter.",
    "Everybody liked the new design.",
    "The room is booked for the whole afternoon.",
    "I will be working from home on Monday.",
    "Good morning and welcome back.",
};

// Sentences that say no term but words that sound like one ("roll back his
// plans", "the post goes out"), one per term of kPack in its order, and
// words of a longer term on their own ("the net revenue").
const QStringList kSoundAlikes{
    "He had to roll back his plans for the trip.",
    "The legend of the bird migration is old.",
    "Cooper and Eddie's team went home early.",
    "The giraffe on the farm ate a banana.",
    "The terrace form is filled in already.",
    "The post goes out at noon every day.",
    "In our area the rain has stopped.",
    "He says Ella may come along later.",
    "We had a happy getaway to the coast.",
    "The future flag is red and white.",
    "The canary was released from its cage.",
    "The incident was in the news again.",
    "The customer turned around and left.",
    "We quarrel early about the road trip.",
    "The prior year was hard for all of us.",
    "The nadir of the year was in March.",
    "The octave was far too high for me.",
    "The snow fell on the lake all night.",
    "The data were housed in old boxes.",
    "A loud ballet dancer came in late.",
    "The service was a mess on Sunday.",
    "The building service starts at nine.",
    "The spring planting begins very soon.",
    "The police train every single morning.",
    "Sing a song on the way home.",
    "The net revenue went up this year.",
    "The root of the cause is still unclear.",
    "The design was reviewed by a bored man.",
    "Send the desk to the new office.",
    "The queue for the forecast meeting was long.",
};

struct Voice {
    const char *name;
    const char *festival; // Festival's voice function
};
const Voice kVoices[] = {{"HTS (slt)", "voice_cmu_us_slt_arctic_hts"}, {"diphone (kal)", "voice_kal_diphone"}};
const double kStretches[] = {1.0, 1.25}; // normal speed and a slower one

struct Clip {
    QString text;
    int term = -1; // index in kPack, or -1
    bool question = false;
    bool soundAlike = false; // names no term but sounds like one
};

QList<Clip> spokenSet() {
    QList<Clip> clips;
    // Term sentences and plain ones interleaved, as a meeting mixes them.
    for (qsizetype i = 0; i < std::max(kTermSentences.size(), kPlainSentences.size()); ++i) {
        if (i < kTermSentences.size())
            clips.append({kTermSentences[i].first, kTermSentences[i].second, kTermSentences[i].first.endsWith('?')});
        if (i < kPlainSentences.size())
            clips.append({kPlainSentences[i], -1, false});
    }
    for (const QString &s : kSoundAlikes)
        clips.append({s, -1, false, true});
    return clips;
}

// Festival's speech of one sentence at 16 kHz, in the clips' cache.
QString festivalClip(const Voice &voice, double stretch, const QString &text) {
    return bench::cachedClip(QByteArray(voice.festival) + '|' + QByteArray::number(stretch) + '|' + text.toUtf8());
}

bool makeClips(const QList<Clip> &clips) {
    struct Job {
        QString path;
        QString text;
        const Voice *voice;
        double stretch;
    };
    QList<Job> jobs;
    QSet<QString> queued;
    for (const Voice &v : kVoices)
        for (double stretch : kStretches)
            for (const Clip &c : clips) {
                const QString path = festivalClip(v, stretch, c.text);
                if (!QFileInfo::exists(path) && !queued.contains(path)) {
                    queued.insert(path);
                    jobs.append({path, c.text, &v, stretch});
                }
            }
    if (jobs.isEmpty())
        return true;
    std::printf("transcribe: making %lld spoken clips with Festival (kept in %s)\n", static_cast<long long>(jobs.size()),
                qPrintable(bench::speechCache()));
    std::fflush(stdout);
    std::atomic<int> failed{0};
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    for (const Job &job : jobs)
        pool.start([job, &failed] {
            const QString part = bench::uniquePart(job.path);
            if (!bench::say(part, job.voice->festival, job.stretch, job.text) || !bench::publish(part, job.path)) {
                QFile::remove(part);
                ++failed;
            }
        });
    pool.waitForDone();
    return failed == 0;
}

// Samples of a 16 kHz mono WAV file.
std::vector<qint16> samplesOf(PocketsphinxEngine &engine, const QString &path) {
    auto reader = engine.openFile(path);
    auto converter = engine.makeConverter(PocketsphinxEngine::recognizerFormat());
    std::vector<qint16> out;
    auto take = [&](const std::optional<AudioBuffer> &b) {
        if (!b)
            return;
        const auto *s = reinterpret_cast<const qint16 *>(b->data.constData());
        out.insert(out.end(), s, s + b->frameCount());
    };
    for (;;) {
        const AudioBuffer buffer = reader->read(8192);
        if (buffer.frameCount() == 0)
            break;
        take(converter->convert(buffer));
    }
    take(converter->flush());
    return out;
}

// One voice at one speed: the clips one after the other with a pause
// between them, as one recording; where each clip lies in it.
struct Stream {
    QString file;
    QList<std::pair<double, double>> spans;
    QList<double> speechEnds; // per clip, where its last word ends in the stream
    double seconds = 0;
};

Stream makeStream(const Voice &voice, double stretch, const QList<Clip> &clips,
                  const QString &name = QStringLiteral("stream")) {
    constexpr int rate = 16000;
    PocketsphinxEngine engine;
    std::vector<qint16> all(rate / 2, 0);
    Stream stream;
    for (const Clip &c : clips) {
        const std::vector<qint16> s = samplesOf(engine, festivalClip(voice, stretch, c.text));
        const double from = double(all.size()) / rate;
        all.insert(all.end(), s.begin(), s.end());
        stream.spans.append({from, double(all.size()) / rate});
        stream.speechEnds.append(from + bench::questions::speechEndSeconds(s));
        all.insert(all.end(), size_t(rate * 3 / 2), 0); // a pause that ends the utterance
    }
    stream.seconds = double(all.size()) / rate;
    stream.file = bench::runFolder() + QStringLiteral("/%1-%2-%3.wav").arg(name, QLatin1String(voice.festival)).arg(stretch);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (SNDFILE *f = sf_open(QFile::encodeName(stream.file).constData(), SFM_WRITE, &info)) {
        sf_write_short(f, all.data(), sf_count_t(all.size()));
        sf_close(f);
    }
    return stream;
}

// Lower-case words without punctuation.
QStringList plainWords(const QString &text) {
    static const QRegularExpression notWord(QStringLiteral("[^a-z0-9']+"));
    return text.toLower().split(notWord, Qt::SkipEmptyParts);
}

bool containsRun(const QStringList &heard, const QStringList &term) {
    if (term.isEmpty())
        return false;
    for (qsizetype i = 0; i + term.size() <= heard.size(); ++i)
        if (heard.mid(i, term.size()) == term)
            return true;
    return false;
}

struct Heard {
    QStringList text;      // per clip, what was heard
    QList<bool> question;  // per clip, a final ended in "?"
};

// The clip a final belongs to: the one it overlaps most; -1 for none.
qsizetype clipOf(const Stream &stream, double start, double end) {
    qsizetype best = -1;
    double bestOverlap = 0;
    for (qsizetype i = 0; i < stream.spans.size(); ++i) {
        const double overlap = std::min(end, stream.spans[i].second + 0.5) - std::max(start, stream.spans[i].first - 0.5);
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = i;
        }
    }
    return best;
}

void addFinal(Heard &heard, const Stream &stream, const QString &text, double start, double end) {
    if (heard.text.isEmpty()) {
        heard.text = QStringList(stream.spans.size(), QString());
        heard.question = QList<bool>(stream.spans.size(), false);
    }
    const qsizetype i = clipOf(stream, start, end);
    if (i < 0)
        return;
    heard.text[i] += text + QLatin1Char(' ');
    if (text.endsWith(QLatin1Char('?')))
        heard.question[i] = true;
}

// The stream through LiveTranscriber's file transcription (the live path's
// recogniser, vocabulary and results).
QCoro::Task<Heard> hear(std::shared_ptr<PocketsphinxEngine> engine, Stream stream, QStringList vocabulary) {
    auto results = std::make_shared<std::vector<LiveTranscriber::Update>>();
    auto mutex = std::make_shared<std::mutex>();
    LiveTranscriber transcriber(engine, QStringLiteral("en-US"));
    co_await transcriber.transcribe(stream.file, vocabulary, [results, mutex](const LiveTranscriber::Update &u) {
        std::lock_guard lock(*mutex);
        if (u.isFinal())
            results->push_back(u);
    });
    Heard heard;
    addFinal(heard, stream, QString(), 0, 0);
    for (const auto &u : *results)
        addFinal(heard, stream, u.text, u.start, u.end);
    co_return heard;
}

struct TermFigures {
    int termClips = 0, recalled = 0;
    int plainClips = 0, falseTerms = 0;
    int soundAlikeClips = 0, soundAlikeFalse = 0;
    int strayClips = 0; // term-free clips with a word of a longer term that was not said
    QStringList falseHeard; // what was heard where a term or a stray word was not said
    int questions = 0, questionsMarked = 0;
    int statements = 0, statementsMarked = 0;
    double audioSeconds = 0;
    QMap<int, int> missedTerms; // term → clips missed
    QStringList misheard;       // what was heard of the term clips and questions it missed
};

TermFigures scoreTerms(const QList<Clip> &clips, const QList<Stream> &streams, const std::vector<Heard> &heards) {
    std::vector<QStringList> termWords;
    QSet<QString> singleTerms;
    for (const QString &t : kPack) {
        termWords.push_back(plainWords(t));
        if (termWords.back().size() == 1)
            singleTerms.insert(termWords.back().first());
    }
    TermFigures fig;
    for (size_t k = 0; k < heards.size(); ++k) {
        const Heard &heard = heards[k];
        fig.audioSeconds += streams[qsizetype(k)].seconds;
        for (qsizetype i = 0; i < clips.size(); ++i) {
            const QStringList words = plainWords(heard.text[i]);
            const Clip &c = clips[i];
            if (c.term >= 0) {
                ++fig.termClips;
                if (containsRun(words, termWords[size_t(c.term)])) {
                    ++fig.recalled;
                } else {
                    ++fig.missedTerms[c.term];
                    fig.misheard.append(QStringLiteral("term \"%1\" heard as \"%2\"")
                                            .arg(kPack[c.term], heard.text[i].trimmed()));
                }
            } else {
                const QStringList said = plainWords(c.text);
                (c.soundAlike ? fig.soundAlikeClips : fig.plainClips) += 1;
                for (const QStringList &t : termWords)
                    if (containsRun(words, t)) {
                        (c.soundAlike ? fig.soundAlikeFalse : fig.falseTerms) += 1;
                        fig.falseHeard.append(QStringLiteral("\"%1\" heard as \"%2\"").arg(c.text, heard.text[i].trimmed()));
                        break;
                    }
                bool stray = false;
                for (const QStringList &t : termWords)
                    if (t.size() > 1)
                        for (const QString &w : t)
                            stray = stray || (words.contains(w) && !said.contains(w) && !singleTerms.contains(w));
                if (stray) {
                    ++fig.strayClips;
                    fig.falseHeard.append(QStringLiteral("stray word: \"%1\" heard as \"%2\"").arg(c.text, heard.text[i].trimmed()));
                }
            }
            if (c.question) {
                ++fig.questions;
                fig.questionsMarked += heard.question[i];
                if (!heard.question[i])
                    fig.misheard.append(QStringLiteral("question \"%1\" heard as \"%2\"")
                                            .arg(c.text, heard.text[i].trimmed()));
            } else {
                ++fig.statements;
                fig.statementsMarked += heard.question[i];
            }
        }
    }
    return fig;
}

TermFigures measureTerms(const QList<Clip> &clips, const QList<Stream> &streams, const QStringList &vocabulary,
                         double weight, const QStringList &options = {}) {
    auto engine = std::make_shared<PocketsphinxEngine>();
    engine->setTermWeight(weight);
    engine->setDecoderOptions(options);
    // The streams side by side, each through its own transcriber.
    std::vector<QCoro::Task<Heard>> tasks;
    for (const Stream &s : streams)
        tasks.push_back(hear(engine, s, vocabulary));
    std::vector<Heard> heards;
    for (auto &task : tasks)
        heards.push_back(doduvadiv::waitFor(std::move(task)));
    return scoreTerms(clips, streams, heards);
}

void benchSpokenTerms(const QList<double> &weights, const QList<QStringList> &candidates, bool verbose) {
    if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty()) {
        std::printf("transcribe: spoken terms skipped (no Festival; scripts/install-deps installs it)\n");
        return;
    }
    const QList<Clip> clips = spokenSet();
    QElapsedTimer making;
    making.start();
    if (!makeClips(clips)) {
        std::printf("transcribe: spoken terms skipped (Festival could not speak; are festvox-us-slt-hts and "
                    "festvox-kallpc16k installed?)\n");
        return;
    }
    QList<Stream> streams;
    for (const Voice &v : kVoices)
        for (double stretch : kStretches)
            streams.append(makeStream(v, stretch, clips));
    int questions = 0;
    for (const Clip &c : clips)
        questions += c.question;
    std::printf("transcribe: spoken set: %lld sentences (%lld name a term of a %lld-term pack, %lld name none, %lld "
                "sound like a term, %d are questions) × %d voices × %d speeds; audio ready in %.1f s\n",
                static_cast<long long>(clips.size()), static_cast<long long>(kTermSentences.size()),
                static_cast<long long>(kPack.size()), static_cast<long long>(kPlainSentences.size()),
                static_cast<long long>(kSoundAlikes.size()), questions,
                int(std::size(kVoices)), int(std::size(kStretches)), making.elapsed() / 1000.0);
    auto print = [&](const char *name, const TermFigures &f) {
        std::printf("transcribe: %-30s term recall %.1f %% (%d/%d), false terms %.1f %% (%d/%d) term-free, %.1f %% "
                    "(%d/%d) sound-alike, a word of a longer term not said %.1f %% (%d/%d), questions marked "
                    "%.1f %% (%d/%d), statements marked as questions %.1f %% (%d/%d)\n",
                    name, 100.0 * f.recalled / std::max(1, f.termClips), f.recalled, f.termClips,
                    100.0 * f.falseTerms / std::max(1, f.plainClips), f.falseTerms, f.plainClips,
                    100.0 * f.soundAlikeFalse / std::max(1, f.soundAlikeClips), f.soundAlikeFalse, f.soundAlikeClips,
                    100.0 * f.strayClips / std::max(1, f.plainClips + f.soundAlikeClips), f.strayClips,
                    f.plainClips + f.soundAlikeClips,
                    100.0 * f.questionsMarked / std::max(1, f.questions), f.questionsMarked, f.questions,
                    100.0 * f.statementsMarked / std::max(1, f.statements), f.statementsMarked, f.statements);
        std::fflush(stdout);
    };
    const TermFigures without = measureTerms(clips, streams, {}, PocketsphinxRecognizer::termModelWeight);
    print("without the pack", without);
    const TermFigures with = measureTerms(clips, streams, kPack, PocketsphinxRecognizer::termModelWeight);
    print(qPrintable(QStringLiteral("with the pack (weight %1)").arg(PocketsphinxRecognizer::termModelWeight)), with);
    QStringList missed;
    for (auto it = with.missedTerms.cbegin(); it != with.missedTerms.cend(); ++it)
        missed.append(QStringLiteral("%1 ×%2").arg(kPack[it.key()]).arg(it.value()));
    std::printf("transcribe: terms missed with the pack: %s\n", qPrintable(missed.join(QStringLiteral(", "))));
    if (verbose)
        for (const QString &m : with.misheard + with.falseHeard)
            std::printf("transcribe:   %s\n", qPrintable(m));
    for (double w : weights)
        print(qPrintable(QStringLiteral("with the pack (weight %1)").arg(w)), measureTerms(clips, streams, kPack, w));
    for (const QStringList &c : candidates)
        print(qPrintable(QStringLiteral("with the pack, %1").arg(c.join(QLatin1Char(' ')))),
              measureTerms(clips, streams, kPack, PocketsphinxRecognizer::termModelWeight, c));
    std::printf("transcribe: goals: recall >= 90 %% (%s), false terms <= 2 %% on term-free sentences (%s) and on "
                "sound-alike ones (%s), questions marked >= 90 %% (%s); load %s\n",
                with.recalled >= 0.9 * with.termClips ? "met" : "NOT MET",
                with.falseTerms <= 0.02 * with.plainClips ? "met" : "NOT MET",
                with.soundAlikeFalse <= 0.02 * with.soundAlikeClips ? "met" : "NOT MET",
                with.questionsMarked >= 0.9 * with.questions ? "met" : "NOT MET", qPrintable(bench::loadAverage()));
}

// Where the time after the last word goes, per search setting: how much
// audio after the end of speech the recogniser takes to end the utterance
// (its voice detector's trailing silence and its own lag), the wall time of
// the call that ends it (the final passes over the utterance), and what the
// setting costs: sentences cut into two finals before their end, and term
// recall. The spoken set is fed in 10 ms buffers, so the audio figures are
// exact to 10 ms and do not depend on the machine.
struct EndFigures {
    std::vector<double> delays;  // s of audio from the last word's end to the final
    std::vector<double> passes;  // ms of the call that reported the final
    std::vector<double> passCpu; // its CPU ms on the recognising thread
    int cut = 0;                 // sentences with a final before their last word
    int unended = 0;             // sentences whose utterance ran into the next one
    TermFigures terms;
};

// A stream's audio in 10 ms buffers, as a capture hands them over, each with
// the audio position after it; the recogniser's end follows the last.
void feedInBuffers(SpeechRecognizer &recognizer, const std::vector<qint16> &samples,
                   const std::function<void(const AudioBuffer &, double fedTo)> &feed) {
    constexpr size_t chunk = 160;
    for (size_t at = 0; at < samples.size(); at += chunk) {
        const size_t n = std::min(chunk, samples.size() - at);
        AudioBuffer b;
        b.format = recognizer.audioFormat();
        b.data = QByteArray(reinterpret_cast<const char *>(samples.data() + at), qsizetype(n * 2));
        feed(b, double(at + n) / 16000);
    }
}

// Each stream through a recogniser of its own with the pack as vocabulary,
// side by side on threads of their own; returns once all are done.
void recognizeStreams(PocketsphinxEngine &engine, const QList<Stream> &streams,
                      const std::function<void(qsizetype, SpeechRecognizer &, const std::vector<qint16> &)> &run) {
    std::vector<std::thread> threads;
    for (qsizetype k = 0; k < streams.size(); ++k)
        threads.emplace_back([&, k] {
            auto recognizer = engine.makeRecognizer(QStringLiteral("en-US"));
            recognizer->setContextualStrings(LiveTranscriber::vocabularyStrings(kPack));
            recognizer->awaitVocabulary();
            run(k, *recognizer, samplesOf(engine, streams[k].file));
        });
    for (std::thread &t : threads)
        t.join();
}

// The spoken set, one stream per voice and speed; empty (said why) without Festival.
QList<Stream> spokenStreams(const QList<Clip> &clips, const char *what, const QString &name) {
    if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty()) {
        std::printf("transcribe: %s skipped (no Festival; scripts/install-deps installs it)\n", what);
        return {};
    }
    if (!makeClips(clips))
        return {};
    QList<Stream> streams;
    for (const Voice &v : kVoices)
        for (double stretch : kStretches)
            streams.append(makeStream(v, stretch, clips, name));
    return streams;
}

EndFigures measureEnds(const QList<Clip> &clips, const QList<Stream> &streams, const QStringList &options) {
    auto engine = std::make_shared<PocketsphinxEngine>();
    engine->setDecoderOptions(options);
    struct Ended {
        double fedTo, ms, cpu, start, end;
        QString text;
    };
    std::vector<std::vector<Ended>> ended(size_t(streams.size()));
    recognizeStreams(*engine, streams, [&](qsizetype k, SpeechRecognizer &recognizer, const std::vector<qint16> &samples) {
        std::vector<Ended> &out = ended[size_t(k)];
        double fedTo = 0;
        const auto onResult = [&](const SpeechResult &r) {
            if (r.isFinal)
                out.push_back({fedTo, 0, 0, r.start, r.end, r.text});
        };
        feedInBuffers(recognizer, samples, [&](const AudioBuffer &b, double at) {
            fedTo = at;
            const size_t before = out.size();
            QElapsedTimer t;
            const double cpu0 = threadCpuSeconds();
            t.start();
            recognizer.process(b, onResult);
            // The final is reported at the end of the call that ends its utterance.
            if (out.size() > before) {
                out.back().ms = double(t.nsecsElapsed()) / 1e6;
                out.back().cpu = (threadCpuSeconds() - cpu0) * 1e3;
            }
        });
        recognizer.finish(onResult);
    });
    EndFigures fig;
    std::vector<Heard> heards;
    for (qsizetype k = 0; k < streams.size(); ++k) {
        const Stream &stream = streams[k];
        Heard heard;
        addFinal(heard, stream, QString(), 0, 0);
        for (const Ended &e : ended[size_t(k)])
            addFinal(heard, stream, e.text, e.start, e.end);
        heards.push_back(heard);
        for (qsizetype i = 0; i < stream.spans.size(); ++i) {
            const double from = stream.spans[i].first, last = stream.speechEnds[i];
            const double next = i + 1 < stream.spans.size() ? stream.spans[i + 1].first : stream.seconds + 1;
            bool cut = false;
            std::optional<double> closed;
            for (const Ended &e : ended[size_t(k)]) {
                cut = cut || (e.fedTo > from && e.fedTo < last);
                if (!closed && e.fedTo >= last && e.fedTo < next) {
                    closed = e.fedTo - last;
                    fig.passes.push_back(e.ms);
                    fig.passCpu.push_back(e.cpu);
                }
            }
            fig.cut += cut;
            if (closed)
                fig.delays.push_back(*closed);
            else
                ++fig.unended;
        }
    }
    fig.terms = scoreTerms(clips, streams, heards);
    return fig;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double p90(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 9 / 10)];
}

// The product's end of speech, or each of `settings` beside it (--end-of-speech
// sweeps the trailing silence and the final passes).
void benchEndOfSpeech(const QList<QStringList> &settings) {
    const QList<Clip> clips = spokenSet();
    const QList<Stream> streams = spokenStreams(clips, "end of speech", QStringLiteral("end-of-speech"));
    if (streams.isEmpty())
        return;
    const int postspeech = PocketsphinxRecognizer::trailingSilenceFrames;
    QList<std::pair<QString, QStringList>> rows{{QStringLiteral("product"), {}}};
    for (const QStringList &s : settings)
        rows.append({s.join(QLatin1Char(' ')), s});
    for (const auto &[name, options] : rows) {
        const EndFigures f = measureEnds(clips, streams, options);
        const TermFigures &t = f.terms;
        std::printf("transcribe: end of speech, %-24s the final comes %.2f s of audio after the last word "
                    "(median; p90 %.2f), its call takes %.1f ms (median; p90 %.1f; CPU %.1f ms; the final passes); %d of %zu "
                    "sentences cut before their end, %d not ended before the next; term recall %.1f %% (%d/%d), "
                    "false terms %d/%d term-free and %d/%d sound-alike, questions marked %.1f %% (%d/%d); load %s\n",
                    qPrintable(name + QLatin1Char(':')), median(f.delays), p90(f.delays), median(f.passes),
                    p90(f.passes), median(f.passCpu), f.cut, size_t(clips.size() * streams.size()), f.unended,
                    100.0 * t.recalled / std::max(1, t.termClips), t.recalled, t.termClips, t.falseTerms,
                    t.plainClips, t.soundAlikeFalse, t.soundAlikeClips,
                    100.0 * t.questionsMarked / std::max(1, t.questions), t.questionsMarked, t.questions,
                    qPrintable(bench::loadAverage()));
        std::fflush(stdout);
    }
    std::printf("transcribe: end of speech: the product's voice detector waits %d frames (%.2f s) of silence "
                "after speech; the rest of the delay is its own lag in telling speech from silence\n",
                postspeech, postspeech / 100.0);
}

// Terms shown from the tentative texts, per rule of PartialTerms: the spoken
// set fed in 10 ms buffers as in measureEnds, and each utterance's tentative
// texts and final text taken as the hint engine takes them (the pack's terms
// as whole terms, at most one tentative card per utterance, settled by the
// final text). Printed per rule: how many cards the tentative texts showed and
// how many of them the final text withdrew, how many term sentences had their
// term's card early, and how much audio earlier than the final text.
// Last run: the first tentative text 2.8 % withdrawn (5 of 177; 91 % of term
// sentences early); two texts 1.3 % (2 of 156, both "customer churn" in "the
// customer turned around"; 81 % early, 1.27 s of audio before the final text,
// 0.76 s before the end of speech); a word after it 1.9 % (3 of 160; 83 %);
// both as two texts. Two texts: the earliest with a margin under 2 %.
struct PartialFigures {
    int shown = 0, withdrawn = 0;
    int termClips = 0, early = 0;
    int withdrawnTermFree = 0;
    std::vector<double> gains;      // s of audio between the tentative card and the final text
    std::vector<double> afterEnds;  // s of audio from the end of speech to the card (negative: before it)
    QStringList withdrawals;        // "term: tentative text → final text"
};

void benchPartials() {
    const QList<Clip> clips = spokenSet();
    const QList<Stream> streams = spokenStreams(clips, "partials", QStringLiteral("partials"));
    if (streams.isEmpty())
        return;
    struct Result {
        double fedTo;
        bool isFinal;
        QString text;
    };
    auto engine = std::make_shared<PocketsphinxEngine>();
    std::vector<std::vector<Result>> results(size_t(streams.size()));
    recognizeStreams(*engine, streams, [&](qsizetype k, SpeechRecognizer &recognizer, const std::vector<qint16> &samples) {
        double fedTo = 0;
        const auto onResult = [&](const SpeechResult &r) { results[size_t(k)].push_back({fedTo, r.isFinal, r.text}); };
        feedInBuffers(recognizer, samples, [&](const AudioBuffer &b, double at) {
            fedTo = at;
            recognizer.process(b, onResult);
        });
        recognizer.finish(onResult);
    });

    // The clip whose span (up to the next clip) holds an audio position.
    const auto clipAt = [](const Stream &stream, double at) {
        qsizetype i = 0;
        while (i + 1 < stream.spans.size() && stream.spans[i + 1].first <= at)
            ++i;
        return i;
    };
    using Rule = PartialTerms::Rule;
    const std::pair<Rule, const char *> rules[] = {{Rule::FirstPartial, "first tentative text"},
                                                   {Rule::TwoPartials, "two tentative texts"},
                                                   {Rule::WordAfter, "a word after it"},
                                                   {Rule::Both, "two texts, a word after"}};
    std::printf("transcribe: partials: %lld sentences × %lld streams through the recogniser with the pack; a term "
                "is certain by:\n",
                static_cast<long long>(clips.size()), static_cast<long long>(streams.size()));
    for (const auto &[rule, name] : rules) {
        PartialFigures f;
        for (qsizetype k = 0; k < streams.size(); ++k) {
            const Stream &stream = streams[k];
            QList<bool> early(stream.spans.size(), false);
            PartialTerms terms(rule);
            std::optional<std::pair<qsizetype, Result>> pending; // the term's index in kPack, the text that showed it
            for (const Result &r : results[size_t(k)]) {
                if (!r.isFinal) {
                    if (pending)
                        continue;
                    QList<PartialTerms::Found> found;
                    QList<qsizetype> order;
                    const QString lowered = r.text.toLower();
                    for (qsizetype t = 0; t < kPack.size(); ++t) {
                        const auto at = TermMatch::occurrences(lowered, kPack[t].toLower());
                        if (at.empty())
                            continue;
                        const qsizetype end = at.front().first + at.front().second;
                        const bool after = std::any_of(lowered.cbegin() + end, lowered.cend(),
                                                       [](QChar c) { return c.isLetterOrNumber(); });
                        found.append({kPack[t].toLower(), after});
                        order.append(t);
                    }
                    const QList<QString> certain = terms.partial(found);
                    for (qsizetype j = 0; j < found.size() && !pending; ++j)
                        if (certain.contains(found[j].key))
                            pending = std::pair(order[j], r);
                    continue;
                }
                terms.utteranceEnded();
                if (!pending)
                    continue;
                const auto [term, shownBy] = *pending;
                pending.reset();
                ++f.shown;
                const qsizetype clip = clipAt(stream, shownBy.fedTo);
                if (!TermMatch::contains(r.text, kPack[term])) {
                    ++f.withdrawn;
                    f.withdrawnTermFree += clips[clip].term < 0;
                    f.withdrawals.append(QStringLiteral("%1: \"%2\" → \"%3\"").arg(kPack[term], shownBy.text, r.text));
                    continue;
                }
                if (clips[clip].term == term && !early[clip]) {
                    early[clip] = true;
                    f.gains.push_back(r.fedTo - shownBy.fedTo);
                    f.afterEnds.push_back(shownBy.fedTo - stream.speechEnds[clip]);
                }
            }
            for (qsizetype i = 0; i < clips.size(); ++i)
                if (clips[i].term >= 0) {
                    ++f.termClips;
                    f.early += early[i];
                }
        }
        std::printf("transcribe:   %-26s %d tentative cards, %d withdrawn by the final text (%.1f %%; %d on term-free "
                    "sentences); the said term early in %d of %d term sentences (%.0f %%), %.2f s of audio before the "
                    "final text (median), at %+.2f s from the end of speech (median, p90 %+.2f)\n",
                    name, f.shown, f.withdrawn, 100.0 * f.withdrawn / std::max(1, f.shown), f.withdrawnTermFree,
                    f.early, f.termClips, 100.0 * f.early / std::max(1, f.termClips), median(f.gains),
                    median(f.afterEnds), p90(f.afterEnds));
        if (qEnvironmentVariableIsSet("BENCH_PARTIALS_VERBOSE"))
            for (const QString &w : f.withdrawals)
                std::printf("transcribe:     withdrawn %s\n", qPrintable(w));
        if (rule == PartialTerms::productRule)
            std::printf("transcribe:   (the product's rule; goal: at most 2 %% of tentative cards withdrawn: %s)\n",
                        f.withdrawn <= 0.02 * f.shown ? "met" : "NOT met");
        std::fflush(stdout);
    }
}

// A 100-term vocabulary: the pack (new words among them) and two-word terms.
QStringList hundredTerms() {
    QStringList terms = kPack;
    const QStringList firsts{"alpha", "bravo", "cedar", "delta", "ember", "falcon", "garnet"};
    const QStringList seconds{"pipeline", "budget", "launch", "review", "survey", "contract", "pricing", "backlog",
                              "cluster", "report"};
    for (const QString &a : firsts)
        for (const QString &b : seconds)
            if (terms.size() < 100)
                terms.append(a + QLatin1Char(' ') + b);
    return terms;
}

// Rebuilding the language model for a 100-term vocabulary: the first time
// (espeak-ng asked for the new words) and a change of one term after it.
void benchRebuild() {
    PocketsphinxEngine engine;
    if (!engine.supportedLocale(QStringLiteral("en-US")))
        return;
    // The parts before this one leave their recognisers' freed memory with
    // the allocator; the program gives such memory back when a meeting's
    // engine is released, before the next one loads, and so does this.
    const double rssKept = bench::residentMB();
    FreedMemory::giveBack();
    const double rssBefore = bench::residentMB();
    auto recognizer = engine.makeRecognizer(QStringLiteral("en-US"));
    const double rssLoaded = bench::residentMB();
    QStringList terms = hundredTerms();
    // Wall time and CPU time on the recognising thread (what the audio
    // waits: setting the list, and taking the built decoder over between
    // utterances), and the wall time until the list is in use (the build,
    // on a thread of its own).
    struct Cost {
        double wall = 0, cpu = 0, ready = 0;
    };
    const auto timed = [&](const QStringList &list) {
        QElapsedTimer t;
        const double cpu0 = threadCpuSeconds();
        t.start();
        recognizer->setContextualStrings(list);
        Cost c{t.nsecsElapsed() / 1e6, (threadCpuSeconds() - cpu0) * 1e3};
        recognizer->awaitVocabulary();
        c.ready = t.nsecsElapsed() / 1e6;
        return c;
    };
    const Cost first = timed(terms);
    const double rssBuilt = bench::residentMB();
    // A meeting that starts without a vocabulary builds the general model's
    // search first; new words later rebuild it.
    auto plain = engine.makeRecognizer(QStringLiteral("en-US"));
    std::swap(plain, recognizer);
    const Cost general = timed({});
    const Cost later = timed(terms);
    std::swap(plain, recognizer);
    plain.reset();
    terms.last() = QStringLiteral("harbor pricing");
    const Cost again = timed(terms);
    const Cost cleared = timed({});
    const Cost back = timed(terms);
    std::printf("transcribe: vocabulary of %lld terms, on the recogniser's thread (wall / CPU): %.1f / %.1f ms the "
                "first time (new words: built on a thread of its own, in use after %.0f ms), %.1f / %.1f ms for a "
                "change of one term (in use after %.0f ms), %.1f / %.1f ms to clear, %.1f / %.1f ms for the terms "
                "again; load %s\n",
                static_cast<long long>(terms.size()), first.wall, first.cpu, first.ready, again.wall, again.cpu,
                again.ready, cleared.wall, cleared.cpu, back.wall, back.cpu, qPrintable(bench::loadAverage()));
    const double worst = std::max({first.wall, again.wall, cleared.wall, back.wall, general.wall, later.wall});
    const double worstCpu = std::max({first.cpu, again.cpu, cleared.cpu, back.cpu, general.cpu, later.cpu});
    std::printf("transcribe: without a vocabulary at the start: %.1f / %.1f ms to clear, then %.1f / %.1f ms when the "
                "terms arrive (in use after %.0f ms); worst on the recogniser's thread %.1f ms CPU (goal < 50 ms: %s), "
                "%.1f ms wall (%s; the machine's load stretches it); resident memory %.0f MB before the model (%.0f MB "
                "before the freed memory of the parts before went back), %.0f MB loaded, %.0f MB with the terms' "
                "search; load %s\n",
                general.wall, general.cpu, later.wall, later.cpu, later.ready, worstCpu,
                worstCpu < 50 ? "met" : "NOT met", worst, worst < 50 ? "met" : "NOT met", rssBefore, rssKept, rssLoaded,
                rssBuilt,
                qPrintable(bench::loadAverage()));
}

// What a vocabulary change costs the segments after it, live: term-free
// sentences fed at the pace of real time through LiveTranscriber, once with
// no change, once with the 100-term vocabulary (new words) set in the middle
// of the second sentence, once with it given at the start. A segment's
// latency is the time from its last audio fed to its final result; its
// delay is that latency minus the same segment's in the run without a change.
void benchChangeDelay() {
    if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty()) {
        std::printf("transcribe: change delay skipped (no Festival; scripts/install-deps installs it)\n");
        return;
    }
    auto engine = std::make_shared<PocketsphinxEngine>();
    if (!engine->supportedLocale(QStringLiteral("en-US")))
        return;
    QList<Clip> clips;
    for (qsizetype i = 0; i < 6; ++i)
        clips.append({kPlainSentences[i], -1, false});
    if (!makeClips(clips))
        return;
    const Stream stream = makeStream(kVoices[0], 1.0, clips, QStringLiteral("change-delay"));
    const std::vector<qint16> samples = samplesOf(*engine, stream.file);
    const QStringList terms = hundredTerms();
    const double changeAt = (stream.spans[1].first + stream.spans[1].second) / 2;
    enum class Change { None, MidUtterance, AtStart };
    struct Final {
        double end, latency;
    };
    const auto run = [&](Change change) {
        std::vector<Final> finals;
        std::mutex m;
        QElapsedTimer clock;
        LiveTranscriber transcriber(engine, QStringLiteral("en-US"));
        doduvadiv::waitFor(transcriber.start(change == Change::AtStart ? terms : QStringList(),
                                             [&](const LiveTranscriber::Update &u) {
                                                 std::lock_guard lock(m);
                                                 if (u.isFinal())
                                                     finals.push_back({u.end, clock.nsecsElapsed() / 1e9 - u.end});
                                             }));
        clock.start();
        constexpr qsizetype chunk = 1600; // 100 ms
        bool changed = false;
        for (size_t at = 0; at < samples.size(); at += chunk) {
            const size_t n = std::min(size_t(chunk), samples.size() - at);
            const double fedTo = double(at + n) / 16000;
            while (clock.nsecsElapsed() / 1e9 < fedTo)
                QThread::usleep(1000);
            AudioBuffer buffer;
            buffer.format = PocketsphinxEngine::recognizerFormat();
            buffer.data = QByteArray(reinterpret_cast<const char *>(samples.data() + at), qsizetype(n * 2));
            transcriber.append(buffer);
            if (change == Change::MidUtterance && !changed && fedTo >= changeAt) {
                transcriber.setVocabulary(terms);
                changed = true;
            }
        }
        doduvadiv::waitFor(transcriber.stop());
        return finals;
    };
    const std::vector<Final> base = run(Change::None);
    const std::vector<Final> mid = run(Change::MidUtterance);
    const std::vector<Final> start = run(Change::AtStart);
    // The same segment in another run: the final ending nearest.
    const auto delay = [&](const std::vector<Final> &with, double from) {
        double worst = 0;
        int segments = 0;
        for (const Final &f : with) {
            if (f.end < from)
                continue;
            const auto same = std::min_element(base.begin(), base.end(), [&](const Final &a, const Final &b) {
                return std::abs(a.end - f.end) < std::abs(b.end - f.end);
            });
            if (same == base.end())
                continue;
            worst = std::max(worst, f.latency - same->latency);
            ++segments;
        }
        return std::pair{worst * 1000, segments};
    };
    double baseWorst = 0;
    for (const Final &f : base)
        baseWorst = std::max(baseWorst, f.latency);
    const auto [midDelay, midSegments] = delay(mid, changeAt);
    const auto [startDelay, startSegments] = delay(start, 0);
    std::printf("transcribe: live, %zu sentences at the pace of real time: final latency up to %.0f ms without a "
                "change (%zu finals); %lld terms with new words set mid-utterance: %zu finals, the %d after the change "
                "delayed by up to %.0f ms; given at the start: %zu finals, delayed by up to %.0f ms (goal <= 50 ms: "
                "%s); load %s\n",
                size_t(clips.size()), baseWorst * 1000, base.size(), static_cast<long long>(terms.size()), mid.size(),
                midSegments, midDelay, start.size(), startDelay,
                std::max(midDelay, startDelay) <= 50 && mid.size() == base.size() && start.size() == base.size()
                    ? "met"
                    : "NOT met",
                qPrintable(bench::loadAverage()));
}

void benchTranscription(const QList<QStringList> &candidates) {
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
        QStringList vocabulary;
        Figures fig{};
        std::shared_ptr<PocketsphinxEngine> engine{};
    };
    // The product's settings, with and without an unrelated vocabulary, then
    // pocketsphinx's own defaults stated outright, then the narrowed search
    // this project once used.
    QList<Setting> settings{
        {"product settings", {}, {}},
        {"product + unrelated 30 terms", {}, kUnrelated},
        {"pocketsphinx defaults", PocketsphinxRecognizer::defaultSearchOptions(), {}},
        {"narrowed (-maxhmmpf 3000)", {"-maxhmmpf", "3000"}, {}},
    };
    // Search settings to try (--search), with the unrelated vocabulary.
    static std::vector<QByteArray> names;
    for (const QStringList &c : candidates) {
        names.push_back("candidate " + c.join(' ').toUtf8());
        settings.append({names.back().constData(), c, kUnrelated});
    }
    for (Setting &s : settings) {
        s.engine = std::make_shared<PocketsphinxEngine>();
        s.engine->setDecoderOptions(s.options);
    }
    // Recording by recording, each setting in turn, starting with another
    // one each time, so none of them is the one to pay for cold caches.
    for (qsizetype r = 0; r < recordings.size(); ++r)
        for (qsizetype k = 0; k < settings.size(); ++k) {
            Setting &s = settings[(r + k) % settings.size()];
            measureOne(recordings[r], *s.engine, s.vocabulary, s.fig);
        }
    for (Setting &s : settings) {
        s.fig.accuracy = s.fig.words ? 1.0 - double(s.fig.errors) / s.fig.words : 0;
        s.fig.realTime = s.fig.audioSeconds > 0 ? s.fig.busy / s.fig.audioSeconds : 0;
    }
    std::printf("transcribe: real read speech, %lld recordings, %.1f s, %d words; load %s\n",
                static_cast<long long>(recordings.size()), settings[0].fig.audioSeconds, settings[0].fig.words,
                qPrintable(bench::loadAverage()));
    for (const Setting &s : settings)
        std::printf("transcribe: %-30s word accuracy %.3f (1 - WER), real-time factor %.3f (CPU of one thread)\n",
                    s.name, s.fig.accuracy, s.fig.realTime);
    const Figures &product = settings[0].fig, &withTerms = settings[1].fig, &defaults = settings[2].fig;
    std::printf("transcribe: cost against pocketsphinx defaults: %.2f× without a vocabulary, %.2f× with 30 terms\n",
                product.realTime / std::max(1e-9, defaults.realTime),
                withTerms.realTime / std::max(1e-9, defaults.realTime));
    std::printf("transcribe: goals: product accuracy >= pocketsphinx defaults (%s), with the unrelated vocabulary "
                "within 1 point of without (%s); cost <= 1.0× the defaults (%s); real-time factor with the "
                "vocabulary < 0.3 (%s)\n",
                product.accuracy >= defaults.accuracy ? "met" : "NOT MET",
                withTerms.accuracy >= product.accuracy - 0.01 ? "met" : "NOT MET",
                product.realTime <= defaults.realTime ? "met" : "NOT MET", withTerms.realTime < 0.3 ? "met" : "NOT MET");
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
    if (bench::questions::run(app.arguments()))
        return 0;
    QList<double> weights;
    QList<QStringList> candidates;
    bool spokenOnly = false;
    bool readOnly = false;
    bool verbose = false;
    bool endOfSpeech = false;
    for (const QString &arg : app.arguments()) {
        if (arg.startsWith(QStringLiteral("--weights=")))
            for (const QString &w : arg.mid(10).split(QLatin1Char(','), Qt::SkipEmptyParts))
                weights.append(w.toDouble());
        if (arg.startsWith(QStringLiteral("--search=")))
            candidates.append(arg.mid(9).split(QLatin1Char(' '), Qt::SkipEmptyParts));
        spokenOnly = spokenOnly || arg == QStringLiteral("--spoken-only");
        readOnly = readOnly || arg == QStringLiteral("--read-only");
        verbose = verbose || arg == QStringLiteral("--misses");
        endOfSpeech = endOfSpeech || arg == QStringLiteral("--end-of-speech");
        if (arg == QStringLiteral("--partials")) {
            benchPartials();
            return 0;
        }
        if (arg == QStringLiteral("--rebuild-only")) {
            benchRebuild();
            benchChangeDelay();
            return 0;
        }
    }
    if (endOfSpeech) {
        // How the trailing silence was chosen: each length, and the final
        // passes left out, on the spoken set and the read speech (or the
        // settings given with --search).
        QList<QStringList> sweep = candidates;
        if (sweep.isEmpty()) {
            for (int frames : {50, 40, 35, 30, 25, 20})
                sweep.append({QStringLiteral("-vad_postspeech"), QString::number(frames)});
            sweep.append({QStringLiteral("-fwdflat"), QStringLiteral("no")});
            sweep.append({QStringLiteral("-bestpath"), QStringLiteral("no")});
        }
        benchEndOfSpeech(sweep);
        benchTranscription(sweep);
        return 0;
    }
    if (readOnly) {
        benchTranscription(candidates);
        return 0;
    }
    if (!spokenOnly) {
        benchConversion();
        benchCapture();
        benchTranscription(candidates);
        benchRebuild();
        benchChangeDelay();
        benchEndOfSpeech({});
    }
    benchSpokenTerms(weights, candidates, verbose);
    return 0;
}
