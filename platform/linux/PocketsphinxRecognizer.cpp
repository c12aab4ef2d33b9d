#include "PocketsphinxRecognizer.h"

#include "EspeakPhonemes.h"
#include "TermLanguageModel.h"
#include "audio/PitchEstimator.h"
#include "audio/QuestionShape.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/ngram_model.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace doduvadiv {

namespace {
constexpr int sampleRate = 16000;
constexpr int framesPerSecond = 100; // pocketsphinx's default frame rate
// Silence before speech is dropped by the voice detector except for its
// pre-speech window, widened from 20 frames so a soft first word is kept.
constexpr int prespeechFrames = 50;
constexpr qint64 prespeechSamples = sampleRate / framesPerSecond * prespeechFrames;
// Audio kept for the pitch of an utterance's end: the voice detector notices
// the end after its trailing silence, and a buffer may be long.
constexpr qint64 recentSamples = sampleRate * 4;

const char *const digitWords[10] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

bool isFiller(const char *word) {
    return !word || word[0] == '<' || word[0] == '[' || word[0] == '\0';
}

// Decoders share nothing: each has its own acoustic, general and terms'
// models, so two transcribers (or a recogniser and its build) load, build
// and free theirs side by side.
std::mutex hookMutex;
std::function<void(const QStringList &)> &hookSlot() {
    static std::function<void(const QStringList &)> hook;
    return hook;
}
std::function<void(const QStringList &)> buildHook() {
    std::lock_guard lock(hookMutex);
    return hookSlot();
}

// A word of a term as written, without the punctuation around it; empty when
// it is not a word this model can say (emoji, other scripts).
QString sayableWord(const QString &token) {
    static const QRegularExpression sayable(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9'.-]*[A-Za-z0-9])?$"));
    qsizetype b = 0, e = token.size();
    while (b < e && !token.at(b).isLetterOrNumber())
        ++b;
    while (e > b && !token.at(e - 1).isLetterOrNumber())
        --e;
    const QString word = token.mid(b, e - b);
    return sayable.match(word).hasMatch() ? word : QString();
}

bool hasDigit(const QString &word) {
    for (QChar c : word)
        if (c.isDigit())
            return true;
    return false;
}
} // namespace

QStringList PocketsphinxRecognizer::defaultSearchOptions() {
    return {QStringLiteral("-beam"),         QStringLiteral("1e-48"),
            QStringLiteral("-wbeam"),        QStringLiteral("7e-29"),
            QStringLiteral("-pbeam"),        QStringLiteral("1e-48"),
            QStringLiteral("-lpbeam"),       QStringLiteral("1e-40"),
            QStringLiteral("-lponlybeam"),   QStringLiteral("7e-29"),
            QStringLiteral("-fwdflatbeam"),  QStringLiteral("1e-64"),
            QStringLiteral("-fwdflatwbeam"), QStringLiteral("7e-29"),
            QStringLiteral("-maxhmmpf"),     QStringLiteral("30000"),
            QStringLiteral("-maxwpf"),       QStringLiteral("-1"),
            QStringLiteral("-pl_window"),    QStringLiteral("5"),
            QStringLiteral("-ds"),           QStringLiteral("1"),
            QStringLiteral("-topn"),         QStringLiteral("4"),
            QStringLiteral("-lw"),           QStringLiteral("6.5"),
            QStringLiteral("-fwdflat"),      QStringLiteral("yes"),
            QStringLiteral("-bestpath"),     QStringLiteral("yes")};
}

QStringList PocketsphinxRecognizer::searchOptions() {
    // 10,000 active models a frame: the same words heard as at 30,000 on
    // read speech and on the spoken term set, for about a fifth less work.
    // The second (flat-lexicon) pass stays, though it runs over the whole
    // utterance once it has ended (about 110 ms of CPU between the last word
    // and the final for a sentence): without it slow speech is misheard.
    return {QStringLiteral("-maxhmmpf"), QStringLiteral("10000"), QStringLiteral("-vad_postspeech"),
            QString::number(trailingSilenceFrames)};
}

struct PocketsphinxRecognizer::Build {
    QStringList strings;
    quint64 request = 0; // the list it is for: taken only if no later one came
    std::unique_ptr<PocketsphinxRecognizer> next;
    std::atomic<bool> done{false};
    std::thread thread;
};

struct PocketsphinxRecognizer::Parsed {
    QList<QStringList> terms;
    QHash<QString, QString> written;            // lower-cased → written form
    QList<std::pair<QString, QString>> unknown; // lower-cased, written: words the dictionary lacks
};

void PocketsphinxRecognizer::setBuildHook(std::function<void(const QStringList &)> hook) {
    std::lock_guard lock(hookMutex);
    hookSlot() = std::move(hook);
}

PocketsphinxRecognizer::PocketsphinxRecognizer(const Model &model) : PocketsphinxRecognizer(model, true) {
    // The general model's search from the start: audio is heard while the
    // first vocabulary is built.
    if (!useLanguageModel(m_general))
        throw Error(QStringLiteral("Couldn't load the speech model from ") + model.acoustic);
}

PocketsphinxRecognizer::PocketsphinxRecognizer(const Model &model, bool) : m_model(model) {
    // No log, for the whole process: a log file given per decoder is swapped
    // under the other decoders' threads while they write to it.
    static std::once_flag quiet;
    std::call_once(quiet, [] { err_set_logfp(nullptr); });
    // No "-lm": the search is built on the general model set here.
    QList<QByteArray> args{"-hmm",      model.acoustic.toLocal8Bit(), "-dict",          model.dictionary.toLocal8Bit(),
                           "-samprate", "16000",                      "-vad_prespeech", QByteArray::number(prespeechFrames)};
    // The model's options over the product's: the parser refuses an option
    // given twice.
    QStringList options = searchOptions();
    for (qsizetype i = 0; i + 1 < model.options.size(); i += 2) {
        const qsizetype at = options.indexOf(model.options[i]);
        if (at >= 0 && at % 2 == 0)
            options[at + 1] = model.options[i + 1];
        else
            options << model.options[i] << model.options[i + 1];
    }
    for (const QString &option : options)
        args.append(option.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    m_config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), TRUE);
    if (m_config)
        m_ps = ps_init(m_config);
    if (m_ps) {
        ps_start_stream(m_ps); // frame numbers count from here
        // The general model, for every search; it shares the decoder's log table.
        m_general = ngram_model_read(m_config, QFile::encodeName(model.languageModel).constData(), NGRAM_AUTO,
                                     ps_get_logmath(m_ps));
    }
    m_termWeight = qBound(0.0, model.termWeight, 1.0);
    // With the model, so words new to the dictionary do not wait for it.
    EspeakPhonemes::warmUp();
    if (!m_ps || !m_general) {
        if (m_ps)
            ps_free(m_ps);
        m_ps = nullptr;
        if (m_config)
            cmd_ln_free_r(m_config);
        m_config = nullptr;
        throw Error(QStringLiteral("Couldn't load the speech model from ") + model.acoustic);
    }
}

PocketsphinxRecognizer::~PocketsphinxRecognizer() {
    if (m_build && m_build->thread.joinable())
        m_build->thread.join();
    if (m_disposal.joinable())
        m_disposal.join();
    if (m_ps) {
        if (m_inUtterance)
            ps_end_utt(m_ps);
        ps_free(m_ps);
    }
    if (m_general)
        ngram_model_free(m_general);
    if (m_config)
        cmd_ln_free_r(m_config);
}

AudioFormat PocketsphinxRecognizer::audioFormat() const {
    return AudioFormat{double(sampleRate), 1, AudioFormat::Sample::Int16};
}

namespace {
// Phones of a word spelled letter by letter (digits as numbers), from the
// dictionary's own letter names; nothing when one is missing.
std::optional<QString> spelled(ps_decoder_t *ps, const QString &word) {
    QStringList phones;
    for (QChar c : word) {
        QByteArray key;
        if (c.isDigit())
            key = digitWords[c.digitValue()];
        else if (c.isLetter() && c.unicode() < 128)
            key = QByteArray(1, char(c.toLower().toLatin1())) + '.';
        else
            continue;
        char *p = ps_lookup_word(ps, key.constData());
        if (!p)
            return std::nullopt;
        phones.append(QString::fromLatin1(p));
        std::free(p);
    }
    if (phones.isEmpty())
        return std::nullopt;
    return phones.join(QLatin1Char(' '));
}
} // namespace

std::optional<QString> PocketsphinxRecognizer::spelledPhones(const QString &word) const {
    static const QRegularExpression acronym(QStringLiteral("^[A-Z][A-Z0-9]{1,7}$"));
    if (!acronym.match(word).hasMatch())
        return std::nullopt;
    return spelled(m_ps, word);
}

std::optional<QString> PocketsphinxRecognizer::pronunciation(const QString &word) {
    if (auto phones = spelledPhones(word))
        return phones;
    if (hasDigit(word)) // "K8s", "v2": said letter by letter
        return spelled(m_ps, word);
    const QString lower = word.toLower();
    if (!m_spoken.contains(lower))
        m_spoken.insert(lower, EspeakPhonemes::phonemesOf({lower}).value(lower));
    if (auto phones = EspeakPhonemes::toModelPhones(m_spoken.value(lower)))
        return phones;
    return spelled(m_ps, word);
}

void PocketsphinxRecognizer::setContextualStrings(const QStringList &strings) {
    m_pendingStrings = strings;
    ++m_requests;
    if (m_inUtterance && !m_speaking) {
        // Nobody speaks: the silence waiting for speech ends here, so the
        // new words are heard from the next word on.
        ps_end_utt(m_ps);
        m_inUtterance = false;
    }
    if (!m_inUtterance) {
        applyVocabulary();
    } else if (!m_build && !parse(strings).unknown.isEmpty()) {
        // Someone speaks: new words are built meanwhile, and taken over
        // from the next utterance.
        m_pendingStrings.reset();
        startBuild(strings);
    }
}

PocketsphinxRecognizer::Parsed PocketsphinxRecognizer::parse(const QStringList &strings) const {
    // Words added for this decoder's list keep their written form while they
    // are on the list; dropped, they are reported as recognised.
    Parsed out;
    for (const QString &phrase : strings) {
        QStringList term;
        for (const QString &token : phrase.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            const QString word = sayableWord(token);
            if (word.isEmpty())
                continue;
            const QString lower = word.toLower();
            term.append(lower);
            if (m_added.contains(lower)) {
                if (!out.written.contains(lower)) // the first written form wins
                    out.written.insert(lower, word);
                continue;
            }
            const QByteArray key = lower.toUtf8();
            if (char *known = ps_lookup_word(m_ps, key.constData())) {
                std::free(known);
                continue;
            }
            if (!out.written.contains(lower)) {
                out.written.insert(lower, word);
                out.unknown.append({lower, word});
            }
        }
        if (!term.isEmpty())
            out.terms.append(term);
    }
    return out;
}

void PocketsphinxRecognizer::applyVocabulary() {
    // Between utterances: a finished build takes over unless a later list came.
    if (m_build && m_build->done.load()) {
        std::unique_ptr<Build> done = std::exchange(m_build, nullptr);
        if (done->thread.joinable())
            done->thread.join();
        if (done->next && done->request == m_requests)
            takeDecoder(*done->next);
        // The replaced decoder (or the moot one) is freed off this thread.
        if (m_disposal.joinable())
            m_disposal.join();
        m_disposal = std::thread([gone = std::move(done)] {});
    }
    if (!m_pendingStrings)
        return;
    const QStringList strings = *m_pendingStrings;
    if (m_build && strings == m_build->strings) { // the list being built, again
        m_build->request = m_requests;
        m_pendingStrings.reset();
        return;
    }
    const Parsed parsed = parse(strings);
    if (parsed.unknown.isEmpty() && applyInPlace(parsed)) {
        m_pendingStrings.reset();
        return;
    }
    if (m_build)
        return; // built once the running build ends
    m_pendingStrings.reset();
    startBuild(strings);
}

bool PocketsphinxRecognizer::applyInPlace(const Parsed &parsed) {
    // The same terms again (a pack merged anew): the model in use stands.
    if (parsed.terms == m_terms && (m_biased || parsed.terms.isEmpty())) {
        m_written = parsed.written;
        return true;
    }
    if (parsed.terms.isEmpty()) {
        // The general model alone again: the search stays, the terms'
        // model is left out of its scores.
        if (!m_lmset || !ngram_model_set_select(m_lmset, m_generalName.constData()))
            return false;
        m_biased = false;
    } else if (!swapTermModel(parsed.terms)) {
        return false;
    }
    m_terms = parsed.terms;
    m_written = parsed.written;
    return true;
}

void PocketsphinxRecognizer::startBuild(const QStringList &strings) {
    m_build = std::make_unique<Build>();
    Build *build = m_build.get();
    build->strings = strings;
    build->request = m_requests;
    build->thread = std::thread([build, model = m_model, spoken = m_spoken] {
        if (const auto hook = buildHook())
            hook(build->strings);
        try {
            std::unique_ptr<PocketsphinxRecognizer> next(new PocketsphinxRecognizer(model, false));
            next->m_spoken = spoken;
            next->buildVocabulary(build->strings);
            build->next = std::move(next);
        } catch (...) {
            // the decoder in use stays, with the list before
        }
        build->done.store(true);
    });
}

void PocketsphinxRecognizer::takeDecoder(PocketsphinxRecognizer &other) {
    std::swap(m_ps, other.m_ps);
    std::swap(m_config, other.m_config);
    std::swap(m_general, other.m_general);
    std::swap(m_lmset, other.m_lmset);
    std::swap(m_generalName, other.m_generalName);
    std::swap(m_treeWords, other.m_treeWords);
    std::swap(m_search, other.m_search);
    std::swap(m_terms, other.m_terms);
    std::swap(m_biased, other.m_biased);
    std::swap(m_added, other.m_added);
    std::swap(m_written, other.m_written);
    m_spoken = other.m_spoken;
    // The new decoder counts frames from here.
    ps_start_stream(m_ps);
    m_streamOffset = double(m_samplesFed) / sampleRate;
}

void PocketsphinxRecognizer::awaitVocabulary() {
    while (m_build || m_pendingStrings) {
        if (m_build && m_build->thread.joinable())
            m_build->thread.join();
        if (m_inUtterance)
            return; // taken at the end of this utterance
        applyVocabulary();
    }
}

void PocketsphinxRecognizer::buildVocabulary(const QStringList &strings) {
    // A fresh decoder nobody decodes with: its dictionary has the
    // dictionary's words and this list's.
    const Parsed parsed = parse(strings);
    m_written = parsed.written;
    // espeak-ng once for all the new words it has not said yet.
    QStringList unsaid;
    for (const auto &[lower, word] : parsed.unknown)
        if (!m_spoken.contains(lower) && !spelledPhones(word) && !hasDigit(word))
            unsaid.append(lower);
    if (!unsaid.isEmpty()) {
        const QHash<QString, QString> said = EspeakPhonemes::phonemesOf(unsaid);
        for (const QString &w : unsaid)
            m_spoken.insert(w, said.value(w));
    }
    for (const auto &[lower, word] : parsed.unknown) {
        const std::optional<QString> phones = pronunciation(word);
        if (phones && ps_add_word(m_ps, lower.toUtf8().constData(), phones->toLatin1().constData(), FALSE) >= 0)
            m_added.insert(lower);
        else
            m_written.remove(lower);
    }
    m_terms = parsed.terms;
    m_biased = false;
    if (!m_terms.isEmpty()) {
        // The search's lexicon takes the words both models know, so it is
        // built on the two interpolated; its own model set then holds the
        // two side by side (one set to look every word up through, not a
        // set inside a set). A word the general model lacks scores nothing
        // there and is no history to it; the terms' model has "<UNK>" for
        // the rest. (No word is added to a loaded model: its trie cannot
        // look up a word beyond its own.)
        if (ngram_model_t *termModel = readTermModel(m_terms)) {
            ngram_model_t *models[2] = {m_general, termModel};
            char general[] = "general", termsName[] = "terms";
            char *names[2] = {general, termsName};
            const float32 weights[2] = {float32(1.0 - m_termWeight), float32(m_termWeight)};
            if (ngram_model_t *both = ngram_model_set_init(m_config, models, names, weights, 2)) {
                if (useLanguageModel(both) && flatten(both, termModel)) {
                    m_biased = true;
                    for (const QStringList &term : m_terms)
                        for (const QString &word : term)
                            m_treeWords.insert(word);
                }
                ngram_model_free(both); // the search holds it while it needs it
            }
            ngram_model_free(termModel);
        }
        if (m_biased)
            return;
    }
    // No terms, or their model failed: the general model alone.
    if (!useLanguageModel(m_general))
        throw RecognitionError(QStringLiteral("the recogniser could not load its vocabulary"));
}

ngram_model_s *PocketsphinxRecognizer::readTermModel(const QList<QStringList> &terms) {
    // Words the general model cannot predict keep a probability of their own.
    QSet<QString> generalLacks;
    const int32 unknown = ngram_unknown_wid(m_general);
    for (const QStringList &term : terms)
        for (const QString &word : term) {
            const int32 wid = ngram_wid(m_general, word.toUtf8().constData());
            if (wid == unknown || wid == NGRAM_INVALID_WID)
                generalLacks.insert(word);
        }
    QTemporaryFile file;
    if (!file.open() || file.write(TermLanguageModel::arpa(terms, generalLacks)) <= 0 || !file.flush())
        return nullptr;
    // The model borrows the decoder's log table, as the decoder's own
    // models do: this library frees no model's table, so a retained one
    // would outlive the decoder.
    return ngram_model_read(m_config, QFile::encodeName(file.fileName()).constData(), NGRAM_ARPA,
                            ps_get_logmath(m_ps));
}

bool PocketsphinxRecognizer::flatten(ngram_model_s *both, ngram_model_s *termModel) {
    // The search wrapped the interpolated pair in a set of its own; the
    // general and the terms' model take the pair's place in it. The set
    // keeps its word numbering (the dictionary's), each model its own.
    ngram_model_t *set = ps_get_lm(m_ps, m_search.constData());
    if (!set || ngram_model_set_count(set) != 1 || ngram_model_set_lookup(set, nullptr) != both)
        return false;
    QByteArray wrapper;
    if (ngram_model_set_iter_t *it = ngram_model_set_iter(set)) {
        const char *name = nullptr;
        ngram_model_set_iter_model(it, &name);
        wrapper = name ? QByteArray(name) : QByteArray();
        ngram_model_set_iter_free(it);
    }
    if (wrapper.isEmpty() || wrapper == "general" || wrapper == "terms")
        return false;
    // The set takes over a reference to each model it is given.
    ngram_model_set_add(set, ngram_model_retain(m_general), "general", 1.0f, TRUE);
    ngram_model_set_add(set, ngram_model_retain(termModel), "terms", 1.0f, TRUE);
    if (ngram_model_t *pair = ngram_model_set_remove(set, wrapper.constData(), TRUE))
        ngram_model_free(pair);
    m_lmset = set;
    m_generalName = "general";
    return interpolate();
}

bool PocketsphinxRecognizer::interpolate() {
    const char *names[2] = {m_generalName.constData(), "terms"};
    const float32 weights[2] = {float32(1.0 - m_termWeight), float32(m_termWeight)};
    return ngram_model_set_interp(m_lmset, names, weights) != nullptr;
}

bool PocketsphinxRecognizer::swapTermModel(const QList<QStringList> &terms) {
    // Building a search costs hundreds of milliseconds (its lexicon tree
    // spans the whole dictionary); when every word of the new terms is in
    // the search's lexicon already (the general model's words and the
    // terms it was built with), the search and its word mapping stay as
    // they are and only the terms' model in its set is replaced.
    if (!m_lmset || terms.isEmpty())
        return false;
    const int32 unknown = ngram_unknown_wid(m_general);
    for (const QStringList &term : terms)
        for (const QString &word : term) {
            if (m_treeWords.contains(word))
                continue;
            const int32 wid = ngram_wid(m_general, word.toUtf8().constData());
            if (wid == unknown || wid == NGRAM_INVALID_WID)
                return false;
        }
    ngram_model_t *termModel = readTermModel(terms);
    if (!termModel)
        return false;
    if (ngram_model_t *old = ngram_model_set_remove(m_lmset, "terms", TRUE))
        ngram_model_free(old);
    // The set keeps the word numbering it has (the search maps its words
    // through it) and takes over the new model.
    ngram_model_set_add(m_lmset, termModel, "terms", float32(m_termWeight), TRUE);
    m_biased = interpolate();
    return m_biased;
}

bool PocketsphinxRecognizer::useLanguageModel(ngram_model_s *model) {
    // Two names in turn: the search in use is replaced only once the next one works.
    const QByteArray next = m_search == "terms-a" ? QByteArray("terms-b") : QByteArray("terms-a");
    if (ps_set_lm(m_ps, next.constData(), model) < 0)
        return false;
    if (ps_set_search(m_ps, next.constData()) < 0) {
        ps_unset_search(m_ps, next.constData());
        return false;
    }
    if (!m_search.isEmpty())
        ps_unset_search(m_ps, m_search.constData());
    m_search = next;
    adoptModelSet();
    return true;
}

void PocketsphinxRecognizer::adoptModelSet() {
    // The search scores through a set of its own around the model it was
    // given; terms are interpolated inside that set.
    m_lmset = m_search.isEmpty() ? nullptr : ps_get_lm(m_ps, m_search.constData());
    m_generalName.clear();
    if (!m_lmset)
        return;
    if (ngram_model_set_iter_t *it = ngram_model_set_iter(m_lmset)) {
        const char *name = nullptr;
        ngram_model_set_iter_model(it, &name);
        if (name)
            m_generalName = name;
        ngram_model_set_iter_free(it);
    }
    if (m_generalName.isEmpty() || ngram_model_set_lookup(m_lmset, m_generalName.constData()) != m_general)
        m_lmset = nullptr; // not a set around the general model: no terms go into it
}

void PocketsphinxRecognizer::beginUtterance() {
    applyVocabulary();
    if (ps_start_utt(m_ps) < 0)
        throw RecognitionError(QStringLiteral("the recogniser could not start listening"));
    m_inUtterance = true;
    m_speaking = false;
    m_utteranceStart = m_samplesFed;
    m_speechStart = m_samplesFed;
    m_lastPartial.clear();
    m_lastPartialAt = m_samplesFed;
}

QString PocketsphinxRecognizer::hypothesis() const {
    int32 score = 0;
    const char *hyp = ps_get_hyp(m_ps, &score);
    return hyp ? QString::fromUtf8(hyp) : QString();
}

QString PocketsphinxRecognizer::written(const QString &hyp) const {
    if (m_written.isEmpty())
        return hyp;
    QStringList words = hyp.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &w : words)
        w = m_written.value(w, w);
    return words.join(QLatin1Char(' '));
}

void PocketsphinxRecognizer::endUtterance(const ResultHandler &handler) {
    if (!m_inUtterance)
        return;
    ps_end_utt(m_ps);
    m_inUtterance = false;
    const QString text = written(hypothesis());
    if (text.trimmed().isEmpty())
        return;
    SpeechResult result;
    result.isFinal = true;
    // Word timings: this pocketsphinx counts frames from the start of the
    // stream (the first sample this decoder was fed), silence dropped by the
    // voice detector included: times in the recording from where it began.
    int first = -1, last = -1;
    for (ps_seg_t *seg = ps_seg_iter(m_ps); seg; seg = ps_seg_next(seg)) {
        if (isFiller(ps_seg_word(seg)))
            continue;
        int sf = 0, ef = 0;
        ps_seg_frames(seg, &sf, &ef);
        if (first < 0)
            first = sf;
        last = ef;
    }
    const double speechStart = double(m_speaking ? m_speechStart : m_utteranceStart) / sampleRate;
    result.start = first >= 0 ? m_streamOffset + double(first) / framesPerSecond : speechStart;
    result.end = last >= 0 ? m_streamOffset + double(last + 1) / framesPerSecond : double(m_samplesFed) / sampleRate;
    const qint64 streamStart = std::llround(m_streamOffset * sampleRate);
    result.endRise = endRise(last >= 0 ? streamStart + qint64(last + 1) * (sampleRate / framesPerSecond) : m_samplesFed);
    result.text = QuestionShape::punctuated(text);
    if (!result.text.endsWith(QLatin1Char('?')) && result.endRise &&
        *result.endRise >= PitchEstimator::risingEndSemitones)
        result.text = text.trimmed() + QLatin1Char('?'); // said as a question: a candidate for the question check
    handler(result);
}

void PocketsphinxRecognizer::process(const AudioBuffer &buffer, const ResultHandler &handler) {
    if (buffer.format != audioFormat())
        throw RecognitionError(QStringLiteral("audio in the wrong format"));
    const qint64 samples = buffer.frameCount();
    if (samples == 0)
        return;
    if (m_inUtterance && !m_speaking && m_build && m_build->done.load()) {
        // A build ended while nobody speaks: it is heard from the next word on.
        ps_end_utt(m_ps);
        m_inUtterance = false;
    }
    const qint64 before = m_samplesFed;
    if (!m_inUtterance)
        beginUtterance();
    if (ps_process_raw(m_ps, reinterpret_cast<const int16 *>(buffer.data.constData()), size_t(samples), FALSE, FALSE) <
        0)
        throw RecognitionError(QStringLiteral("the recogniser rejected the audio"));
    m_samplesFed += samples;
    keepRecent(buffer);

    const bool inSpeech = ps_get_in_speech(m_ps) != 0;
    if (inSpeech && !m_speaking) {
        m_speaking = true;
        // The utterance's frames count from here (its leading silence was dropped).
        m_speechStart = qMax(m_utteranceStart, before - prespeechSamples);
        return;
    }
    if (!inSpeech && m_speaking) {
        endUtterance(handler);
        return; // the next buffer begins the next utterance
    }
    if (m_speaking && m_samplesFed - m_lastPartialAt >= qint64(partialInterval * sampleRate)) {
        m_lastPartialAt = m_samplesFed;
        const QString text = written(hypothesis());
        if (!text.trimmed().isEmpty() && text != m_lastPartial) {
            m_lastPartial = text;
            SpeechResult partial;
            partial.text = text;
            partial.start = double(m_speechStart) / sampleRate;
            partial.end = double(m_samplesFed) / sampleRate;
            handler(partial);
        }
    }
}

void PocketsphinxRecognizer::keepRecent(const AudioBuffer &buffer) {
    const auto *s = reinterpret_cast<const qint16 *>(buffer.data.constData());
    const qint64 n = buffer.frameCount();
    if (n >= recentSamples) {
        m_recent.assign(s + (n - recentSamples), s + n);
        return;
    }
    // Trimmed in steps, not per buffer: the vector holds at most twice what is kept.
    if (qint64(m_recent.size()) + n > 2 * recentSamples)
        m_recent.erase(m_recent.begin(), m_recent.end() - std::ptrdiff_t(recentSamples - n));
    m_recent.insert(m_recent.end(), s, s + n);
}

std::optional<double> PocketsphinxRecognizer::endRise(qint64 endSample) const {
    // m_recent ends with the newest sample fed.
    const qint64 first = m_samplesFed - qint64(m_recent.size());
    const qint64 to = std::clamp(endSample, first, m_samplesFed);
    return PitchEstimator::endRise(m_recent.data(), to - first, sampleRate);
}

void PocketsphinxRecognizer::finish(const ResultHandler &handler) {
    endUtterance(handler);
}

} // namespace doduvadiv
