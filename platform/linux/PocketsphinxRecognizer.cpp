#include "PocketsphinxRecognizer.h"

#include <QRegularExpression>
#include <QStringList>

#include <pocketsphinx.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace doduvadiv {

namespace {
constexpr int sampleRate = 16000;
constexpr int framesPerSecond = 100; // pocketsphinx's default frame rate
// Silence before speech is dropped by the voice detector except for its
// pre-speech window, widened from 20 frames so a soft first word is kept.
constexpr int prespeechFrames = 50;
constexpr qint64 prespeechSamples = sampleRate / framesPerSecond * prespeechFrames;

const char *const digitWords[10] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

bool isFiller(const char *word) {
    return !word || word[0] == '<' || word[0] == '[' || word[0] == '\0';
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

PocketsphinxRecognizer::PocketsphinxRecognizer(const Model &model) {
    QList<QByteArray> args{
        "-hmm",           model.acoustic.toLocal8Bit(),        "-lm",       model.languageModel.toLocal8Bit(),
        "-dict",          model.dictionary.toLocal8Bit(),      "-samprate", "16000",
        "-vad_prespeech", QByteArray::number(prespeechFrames), "-logfn",    "/dev/null"};
    for (const QString &option : model.options)
        args.append(option.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    m_config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), TRUE);
    if (m_config)
        m_ps = ps_init(m_config);
    if (m_ps)
        ps_start_stream(m_ps); // frame numbers count from here
    if (!m_ps) {
        if (m_config)
            cmd_ln_free_r(m_config);
        m_config = nullptr;
        throw Error(QStringLiteral("Couldn't load the speech model from ") + model.acoustic);
    }
}

PocketsphinxRecognizer::~PocketsphinxRecognizer() {
    if (m_ps) {
        if (m_inUtterance)
            ps_end_utt(m_ps);
        ps_free(m_ps);
    }
    if (m_config)
        cmd_ln_free_r(m_config);
}

AudioFormat PocketsphinxRecognizer::audioFormat() const {
    return AudioFormat{double(sampleRate), 1, AudioFormat::Sample::Int16};
}

std::optional<QString> PocketsphinxRecognizer::spelledPhones(const QString &word) const {
    static const QRegularExpression acronym(QStringLiteral("^[A-Z][A-Z0-9]{1,7}$"));
    if (!acronym.match(word).hasMatch())
        return std::nullopt;
    QStringList phones;
    for (QChar c : word) {
        QByteArray key;
        if (c.isDigit())
            key = digitWords[c.digitValue()];
        else
            key = QByteArray(1, char(c.toLower().toLatin1())) + '.';
        char *p = ps_lookup_word(m_ps, key.constData());
        if (!p)
            return std::nullopt;
        phones.append(QString::fromLatin1(p));
        std::free(p);
    }
    return phones.join(QLatin1Char(' '));
}

void PocketsphinxRecognizer::setContextualStrings(const QStringList &strings) {
    // Words added for an earlier list stay in the decoder's dictionary (this
    // pocketsphinx cannot remove a word): they keep their written form while
    // they are on the list and are reported as recognised once dropped.
    m_written.clear();
    m_pendingWords.clear();
    for (const QString &phrase : strings) {
        for (const QString &word : phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString lower = word.toLower();
            if (m_written.contains(lower))
                continue; // the first written form wins
            if (m_added.contains(lower)) {
                m_written.insert(lower, word);
                continue;
            }
            const QByteArray key = lower.toUtf8();
            if (char *known = ps_lookup_word(m_ps, key.constData())) {
                std::free(known);
                continue;
            }
            if (auto phones = spelledPhones(word)) {
                m_pendingWords.insert(lower, *phones);
                m_written.insert(lower, word);
            }
        }
    }
    if (!m_inUtterance)
        applyPendingWords();
}

void PocketsphinxRecognizer::applyPendingWords() {
    if (m_pendingWords.isEmpty())
        return;
    int left = int(m_pendingWords.size());
    for (auto it = m_pendingWords.cbegin(); it != m_pendingWords.cend(); ++it) {
        --left;
        const QByteArray word = it.key().toUtf8();
        const QByteArray phones = it.value().toLatin1();
        // The last word rebuilds the search for all of them at once.
        if (ps_add_word(m_ps, word.constData(), phones.constData(), left == 0 ? TRUE : FALSE) >= 0)
            m_added.insert(it.key());
    }
    m_pendingWords.clear();
}

void PocketsphinxRecognizer::beginUtterance() {
    applyPendingWords();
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
    result.text = text;
    result.isFinal = true;
    // Word timings: this pocketsphinx counts frames from the start of the
    // stream (the first sample this decoder was fed), silence dropped by the
    // voice detector included, so they are already times in the recording.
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
    result.start = first >= 0 ? double(first) / framesPerSecond : speechStart;
    result.end = last >= 0 ? double(last + 1) / framesPerSecond : double(m_samplesFed) / sampleRate;
    handler(result);
}

void PocketsphinxRecognizer::process(const AudioBuffer &buffer, const ResultHandler &handler) {
    if (buffer.format != audioFormat())
        throw RecognitionError(QStringLiteral("audio in the wrong format"));
    const qint64 samples = buffer.frameCount();
    if (samples == 0)
        return;
    const qint64 before = m_samplesFed;
    if (!m_inUtterance)
        beginUtterance();
    if (ps_process_raw(m_ps, reinterpret_cast<const int16 *>(buffer.data.constData()), size_t(samples), FALSE, FALSE) <
        0)
        throw RecognitionError(QStringLiteral("the recogniser rejected the audio"));
    m_samplesFed += samples;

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

void PocketsphinxRecognizer::finish(const ResultHandler &handler) {
    endUtterance(handler);
}

} // namespace doduvadiv
