// The speech module: pocketsphinx (and the numeric libraries under it),
// loaded by the program the first time it transcribes.
#include "Backends.h"
#include "EspeakPhonemes.h"
#include "PocketsphinxEngine.h"

#include <QObject>

namespace doduvadiv {

class SpeechPlugin : public QObject, public SpeechBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DODUVADIV_SPEECH_BACKEND_IID)
    Q_INTERFACES(doduvadiv::SpeechBackend)

public:
    std::unique_ptr<SpeechEngine> makeSpeechEngine() override { return std::make_unique<PocketsphinxEngine>(); }
    QSet<QByteArray> librariesLoaded() const override { return EspeakPhonemes::libraries(); }
};

} // namespace doduvadiv

#include "SpeechPlugin.moc"
