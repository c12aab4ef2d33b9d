#include "OnDemandSpeechEngine.h"

#include "BackendModule.h"
#include "Backends.h"

namespace doduvadiv {

SpeechEngine &OnDemandSpeechEngine::engine() const {
    std::call_once(m_once, [this] {
        auto *backend = BackendModule::backend<SpeechBackend>(moduleName(), &m_problem);
        if (backend)
            m_engine = backend->makeSpeechEngine();
    });
    if (!m_engine)
        throw Error(QStringLiteral("On-device transcription isn't available: ") + m_problem);
    return *m_engine;
}

std::optional<QString> OnDemandSpeechEngine::supportedLocale(const QString &requested) const {
    try {
        return engine().supportedLocale(requested);
    } catch (const Error &) {
        return std::nullopt;
    }
}

std::unique_ptr<SpeechRecognizer> OnDemandSpeechEngine::makeRecognizer(const QString &locale) {
    return engine().makeRecognizer(locale);
}

std::unique_ptr<AudioFileReader> OnDemandSpeechEngine::openFile(const QString &path) { return engine().openFile(path); }

std::unique_ptr<AudioFormatConverter> OnDemandSpeechEngine::makeConverter(const AudioFormat &target) {
    return engine().makeConverter(target);
}

} // namespace doduvadiv
