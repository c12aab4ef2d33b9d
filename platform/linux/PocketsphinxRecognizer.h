#pragma once

#include "audio/SpeechEngine.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;
struct ngram_model_s;

namespace doduvadiv {

// One pocketsphinx decoder over one stream of 16 kHz mono audio. Its voice
// activity detection splits the stream into utterances: while one runs the
// partial hypothesis is reported as tentative (at most every 0.3 s of
// audio), and when it ends its hypothesis is reported as final.
//
// Contextual strings make their words likely: a small n-gram model of the
// terms (TermLanguageModel) is interpolated with the general model, so a
// term of common words ("rollback plan") wins over its sound-alikes. Words
// the dictionary lacks are added first: acronyms written in capitals (up to
// 8 letters or digits, such as "NRR" or "Q3") and words with digits ("K8s")
// spelled out letter by letter, other words (names, product words) as
// espeak-ng says them, letter by letter when it cannot; all of them are
// reported in their written form. A new list applies from the next
// utterance, or at once while nobody speaks. A list whose words the search
// already knows (the general model's, and the terms it was built with) only
// replaces the terms' model in the search's model set (milliseconds), and an
// empty list leaves it out. Words new to the dictionary need a new search
// (hundreds of milliseconds: its lexicon spans the whole dictionary): a
// decoder of its own is built for the list on a thread of its own, while
// this one goes on recognising, and takes this one's place between two
// utterances. One build runs at a time per recogniser; a list set while one
// runs is built after it unless a later list makes it moot. Recognisers
// build independently of each other.
//
// Final results that have the shape of a question end in "?"
// (QuestionShape): the recogniser writes no punctuation of its own. So do
// final results whose last words rise in pitch (PitchEstimator), read from
// the last seconds of audio the recogniser keeps: a question said as a
// statement. Either way the "?" only makes the line a candidate; the hint
// engine's question check decides.
class PocketsphinxRecognizer : public SpeechRecognizer {
  public:
    static constexpr double partialInterval = 0.3;
    // The terms' share of the interpolated language model, chosen in
    // bench/transcribe: term recall against terms heard where a sound-alike
    // was said (0.05: the same recall as 0.1, fewer sound-alikes heard as terms).
    static constexpr double termModelWeight = 0.05;
    // 10 ms frames of silence after speech that end an utterance
    // (pocketsphinx's own), measured in bench/transcribe (--end-of-speech):
    // the final comes half a second after the last word. Shorter silences
    // cut sentences at their pauses (at 40 frames one in 460 of the spoken
    // set, at 30 nine, at 25 forty) and fewer spoken questions reach the
    // hint engine as questions (208 of 252 at 40 frames, 209 at 35, 211 at
    // 50) while more statements do (3 and 5 of 160, 2 at 50), at the same
    // term recall.
    static constexpr int trailingSilenceFrames = 50;

    struct Model {
        QString acoustic;
        QString languageModel;
        QString dictionary;
        // Decoder options as name, value, name, value… over the product's
        // (searchOptions); benchmarks compare search settings with them.
        QStringList options{};
        // The terms' share of the language model; benchmarks compare others.
        double termWeight = termModelWeight;
    };
    // pocketsphinx's own search settings, stated outright: what the product's
    // settings must be at least as accurate as.
    static QStringList defaultSearchOptions();
    // The product's search settings: where they differ from pocketsphinx's,
    // chosen in bench/transcribe for the same words heard at less work.
    static QStringList searchOptions();

    // Throws Error when the model cannot be loaded.
    explicit PocketsphinxRecognizer(const Model &model);
    ~PocketsphinxRecognizer() override;
    PocketsphinxRecognizer(const PocketsphinxRecognizer &) = delete;
    PocketsphinxRecognizer &operator=(const PocketsphinxRecognizer &) = delete;

    AudioFormat audioFormat() const override;
    void setContextualStrings(const QStringList &strings) override;
    void process(const AudioBuffer &buffer, const ResultHandler &handler) override;
    void finish(const ResultHandler &handler) override;
    // Waits for the build of the last contextual strings; between utterances
    // they are in use when it returns, otherwise from the next utterance.
    void awaitVocabulary() override;
    // Called on the build's thread as each build starts, with its strings:
    // tests hold a build with it. Empty: none.
    static void setBuildHook(std::function<void(const QStringList &)> hook);

    // Words of the contextual strings in use that the dictionary lacked
    // (lower-cased) → written form.
    QHash<QString, QString> addedWords() const { return m_written; }
    // A hypothesis with those words in their written form.
    QString written(const QString &hyp) const;
    // Phones for a written acronym from the dictionary's letter names, or nothing.
    std::optional<QString> spelledPhones(const QString &word) const;
    // Phones for a word the dictionary lacks, as it would be added (see above).
    std::optional<QString> pronunciation(const QString &word);
    // Whether the words of the contextual strings in use shape the language model.
    bool isBiased() const { return m_biased; }

  private:
    struct Build;
    struct Parsed;
    // A decoder for a build: no search until its vocabulary is built.
    PocketsphinxRecognizer(const Model &model, bool withSearch);
    Parsed parse(const QStringList &strings) const;
    void buildVocabulary(const QStringList &strings);
    bool applyInPlace(const Parsed &parsed);
    void startBuild(const QStringList &strings);
    void endBuild();
    void takeDecoder(PocketsphinxRecognizer &other);
    void beginUtterance();
    void endUtterance(const ResultHandler &handler);
    void applyVocabulary();
    bool useLanguageModel(ngram_model_s *model);
    ngram_model_s *readTermModel(const QList<QStringList> &terms);
    bool swapTermModel(const QList<QStringList> &terms);
    bool flatten(ngram_model_s *both, ngram_model_s *termModel);
    bool interpolate();
    void adoptModelSet();
    QString hypothesis() const;
    void keepRecent(const AudioBuffer &buffer);
    std::optional<double> endRise(qint64 endSample) const;

    ps_decoder_s *m_ps = nullptr;
    cmd_ln_s *m_config = nullptr;
    bool m_inUtterance = false;
    bool m_speaking = false;
    qint64 m_samplesFed = 0;
    qint64 m_utteranceStart = 0;
    qint64 m_speechStart = 0;
    qint64 m_lastPartialAt = 0;
    QString m_lastPartial;
    std::vector<qint16> m_recent;          // the newest audio fed, for the pitch of an utterance's end
    QHash<QString, QString> m_written;
    std::optional<QStringList> m_pendingStrings;
    QSet<QString> m_added;                 // words this decoder's dictionary gained
    QHash<QString, QString> m_spoken;      // espeak-ng's phones of a word (empty: it had none)
    ngram_model_s *m_general = nullptr;    // the general model, shared by every search
    ngram_model_s *m_lmset = nullptr;      // the search's own model set: the general model, and the terms' while biased
    QByteArray m_generalName;              // the general model's name in it
    QSet<QString> m_treeWords;             // term words the search's lexicon was built with
    QByteArray m_search;                   // the search in use; empty while pocketsphinx's own
    QList<QStringList> m_terms;            // the terms its language model was built from
    double m_termWeight = termModelWeight;
    bool m_biased = false;
    Model m_model;                         // what builds make their decoders from
    std::unique_ptr<Build> m_build;        // the build running or done, not yet taken
    std::thread m_disposal;                // frees the decoder a build replaced
    quint64 m_requests = 0;                // lists set so far
    double m_streamOffset = 0;             // seconds fed before the decoder in use began its stream
};

} // namespace doduvadiv
