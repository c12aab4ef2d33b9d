#pragma once

#include "audio/AudioProcessList.h"
#include "audio/AudioSource.h"
#include "audio/SpeechEngine.h"
#include "calendar/CalendarStore.h"
#include "records/SecretStore.h"

#include <QByteArray>
#include <QSet>
#include <QtPlugin>
#include <memory>

namespace doduvadiv {

// What each back-end module (BackendModule) offers the program: the real
// implementation of a core interface, made on the main thread. The program
// reaches them through the OnDemand* stand-ins.
class CalendarBackend {
public:
    virtual ~CalendarBackend() = default;
    virtual std::unique_ptr<CalendarStore> makeCalendarStore() = 0;
};

class SoundBackend {
public:
    enum class Source { Microphone, SystemAudio };
    virtual ~SoundBackend() = default;
    virtual std::unique_ptr<AudioProcessList> makeProcessList() = 0;
    // A capture whose buffers come converted to `target`.
    virtual std::unique_ptr<AudioSource> makeCapture(Source source, AudioFormat target) = 0;
    // Whether the application may record (never prompts).
    virtual QCoro::Task<bool> requestMicAccess() = 0;
};

class SpeechBackend {
public:
    virtual ~SpeechBackend() = default;
    virtual std::unique_ptr<SpeechEngine> makeSpeechEngine() = 0;
    // The shared objects its code loaded as it ran, not with the module:
    // their code is the module's own too (BackendModule::dropCodePages).
    virtual QSet<QByteArray> librariesLoaded() const = 0;
};

class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    virtual std::unique_ptr<SecretStore> makeSecretStore() = 0;
};

} // namespace doduvadiv

#define DODUVADIV_CALENDAR_BACKEND_IID "org.doduvadiv.CalendarBackend/1"
#define DODUVADIV_SOUND_BACKEND_IID "org.doduvadiv.SoundBackend/1"
#define DODUVADIV_SPEECH_BACKEND_IID "org.doduvadiv.SpeechBackend/1"
#define DODUVADIV_SECRET_BACKEND_IID "org.doduvadiv.SecretBackend/1"
Q_DECLARE_INTERFACE(doduvadiv::CalendarBackend, DODUVADIV_CALENDAR_BACKEND_IID)
Q_DECLARE_INTERFACE(doduvadiv::SoundBackend, DODUVADIV_SOUND_BACKEND_IID)
Q_DECLARE_INTERFACE(doduvadiv::SpeechBackend, DODUVADIV_SPEECH_BACKEND_IID)
Q_DECLARE_INTERFACE(doduvadiv::SecretBackend, DODUVADIV_SECRET_BACKEND_IID)
