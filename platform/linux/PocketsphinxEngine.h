#pragma once

#include "PocketsphinxRecognizer.h"
#include "audio/SpeechEngine.h"

#include <QString>
#include <QStringList>

namespace doduvadiv {

// On-device speech with pocketsphinx. A locale is supported when its model
// is installed: a folder "<root>/<locale>" holding the acoustic model
// "<locale>/", the language model "<locale>.lm.bin" and the dictionary
// "cmudict-<locale>.dict" (Debian's US-English model has this layout).
// Recognisers take 16 kHz mono 16-bit audio.
class PocketsphinxEngine : public SpeechEngine {
  public:
    // The folder Debian installs models into.
    static QString defaultModelRoot();

    explicit PocketsphinxEngine(QString modelRoot = defaultModelRoot());

    std::optional<QString> supportedLocale(const QString &requested) const override;
    std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString &locale) override;
    std::unique_ptr<AudioFileReader> openFile(const QString &path) override;
    std::unique_ptr<AudioFormatConverter> makeConverter(const AudioFormat &target) override;

    // Extra decoder options for the recognisers made from now on (see
    // PocketsphinxRecognizer::Model::options); none in the product.
    void setDecoderOptions(QStringList options) { m_options = std::move(options); }
    // The terms' share of the language model for the recognisers made from
    // now on (see PocketsphinxRecognizer::termModelWeight).
    void setTermWeight(double weight) { m_termWeight = weight; }

    static AudioFormat recognizerFormat() { return AudioFormat{16000, 1, AudioFormat::Sample::Int16}; }

  private:
    QString modelFolder(const QString &locale) const;
    QString m_root;
    QStringList m_options;
    double m_termWeight = PocketsphinxRecognizer::termModelWeight;
};

} // namespace doduvadiv
