// The sound module: the PulseAudio client (and libsndfile's codecs under it)
// with libsamplerate, loaded by the program when the call detector first
// watches the sound server or a capture is made.
#include "Backends.h"
#include "PulseAudioProcessList.h"
#include "PulseCapture.h"

#include <QObject>

namespace doduvadiv {

class SoundPlugin : public QObject, public SoundBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DODUVADIV_SOUND_BACKEND_IID)
    Q_INTERFACES(doduvadiv::SoundBackend)

public:
    std::unique_ptr<AudioProcessList> makeProcessList() override { return std::make_unique<PulseAudioProcessList>(); }
    std::unique_ptr<AudioSource> makeCapture(Source source, AudioFormat target) override {
        return std::make_unique<PulseCapture>(
            source == Source::Microphone ? PulseCapture::Kind::Microphone : PulseCapture::Kind::SystemAudio, target);
    }
    QCoro::Task<bool> requestMicAccess() override { return PulseCapture::requestAccess(); }
};

} // namespace doduvadiv

#include "SoundPlugin.moc"
