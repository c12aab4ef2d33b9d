#pragma once

#include "audio/SpeechEngine.h"

#include <QString>
#include <memory>
#include <mutex>

namespace doduvadiv {

// On-device speech, its recogniser's libraries loaded the first time the
// engine is used (the "speech" BackendModule). A module that cannot be
// loaded supports no locale and fails every other call with a text saying
// why (and is logged). Any thread, as the engine it stands in for.
class OnDemandSpeechEngine : public SpeechEngine {
public:
    std::optional<QString> supportedLocale(const QString &requested) const override;
    std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString &locale) override;
    std::unique_ptr<AudioFileReader> openFile(const QString &path) override;
    std::unique_ptr<AudioFormatConverter> makeConverter(const AudioFormat &target) override;

    static QString moduleName() { return QStringLiteral("speech"); }

private:
    // The real engine; throws Error when the module cannot be loaded.
    SpeechEngine &engine() const;

    mutable std::once_flag m_once;
    mutable std::unique_ptr<SpeechEngine> m_engine;
    mutable QString m_problem;
};

} // namespace doduvadiv
