#pragma once

#include "audio/SpeechEngine.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

struct ps_decoder_s;
struct cmd_ln_s;

namespace doduvadiv {

// One pocketsphinx decoder over one stream of 16 kHz mono audio. Its voice
// activity detection splits the stream into utterances: while one runs the
// partial hypothesis is reported as tentative (at most every 0.3 s of
// audio), and when it ends its hypothesis is reported as final.
//
// Contextual strings: pocketsphinx cannot bias its language model towards
// phrases at run time, and it can only add words it can pronounce. Words
// already in the dictionary need nothing; acronyms written in capitals (up to
// 8 letters or digits, such as "NRR" or "Q3") that the dictionary lacks are
// added spelled out letter by letter and reported in their written form.
// Other unknown words are left out.
class PocketsphinxRecognizer : public SpeechRecognizer {
  public:
    static constexpr double partialInterval = 0.3;

    struct Model {
        QString acoustic;
        QString languageModel;
        QString dictionary;
        // Extra decoder options as name, value, name, value… (benchmarks
        // compare search settings with them). The product passes none: it
        // searches as widely as pocketsphinx's defaults, since narrower
        // searches lose words on real read speech.
        QStringList options{};
    };
    // pocketsphinx's own search settings, stated outright: what the product's
    // settings must be at least as accurate as.
    static QStringList defaultSearchOptions();

    // Throws Error when the model cannot be loaded.
    explicit PocketsphinxRecognizer(const Model &model);
    ~PocketsphinxRecognizer() override;
    PocketsphinxRecognizer(const PocketsphinxRecognizer &) = delete;
    PocketsphinxRecognizer &operator=(const PocketsphinxRecognizer &) = delete;

    AudioFormat audioFormat() const override;
    void setContextualStrings(const QStringList &strings) override;
    void process(const AudioBuffer &buffer, const ResultHandler &handler) override;
    void finish(const ResultHandler &handler) override;

    // Words of the last contextual strings that the dictionary lacked
    // (lower-cased) → written form.
    QHash<QString, QString> addedWords() const { return m_written; }
    // A hypothesis with those words in their written form.
    QString written(const QString &hyp) const;
    // Phones for a written acronym from the dictionary's letter names, or nothing.
    std::optional<QString> spelledPhones(const QString &word) const;

  private:
    void beginUtterance();
    void endUtterance(const ResultHandler &handler);
    void applyPendingWords();
    QString hypothesis() const;

    ps_decoder_s *m_ps = nullptr;
    cmd_ln_s *m_config = nullptr;
    bool m_inUtterance = false;
    bool m_speaking = false;
    qint64 m_samplesFed = 0;
    qint64 m_utteranceStart = 0;
    qint64 m_speechStart = 0;
    qint64 m_lastPartialAt = 0;
    QString m_lastPartial;
    QHash<QString, QString> m_written;
    QHash<QString, QString> m_pendingWords; // lower-cased word → phones
    QSet<QString> m_added;                  // words this decoder's dictionary gained
};

} // namespace doduvadiv
