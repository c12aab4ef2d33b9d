#pragma once

#include "audio/SpeechEngine.h"

#include <QString>
#include <chrono>
#include <memory>
#include <utility>

namespace doduvadiv {

// On-device speech, its recogniser's libraries loaded the first time the
// engine is used (the "speech" BackendModule). A module that cannot be
// loaded supports no locale and fails every other call with a text saying
// why (and is logged).
//
// The real engine is let go a while after the last recogniser, file reader
// and converter it made is gone (a meeting ended), and the memory that the
// speech models took and freed goes back to the system: pocketsphinx frees
// its decoders into the allocator, which would otherwise keep tens of
// megabytes for the idle program. The next use makes the engine again (the
// module stays loaded). Any thread, as the engine it stands in for; the
// release waits on a main-thread timer (none without an application object:
// then the engine is kept) and runs on the background pool.
class OnDemandSpeechEngine : public SpeechEngine {
public:
    OnDemandSpeechEngine();
    ~OnDemandSpeechEngine() override;
    OnDemandSpeechEngine(const OnDemandSpeechEngine &) = delete;
    OnDemandSpeechEngine &operator=(const OnDemandSpeechEngine &) = delete;

    std::optional<QString> supportedLocale(const QString &requested) const override;
    std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString &locale) override;
    std::unique_ptr<AudioFileReader> openFile(const QString &path) override;
    std::unique_ptr<AudioFormatConverter> makeConverter(const AudioFormat &target) override;

    static QString moduleName() { return QStringLiteral("speech"); }

    // Whether the real engine is made and kept (tests).
    bool isHeld() const;
    // How many times the engine was let go (tests).
    int releases() const;
    // Test seam: the wait after the last object went.
    void setReleaseDelay(std::chrono::milliseconds delay);

private:
    // Long enough that the microphone's recogniser, a replay or a recording
    // transcribed right after the meeting finds the engine still there.
    static constexpr std::chrono::milliseconds releaseDelay{15000};

    struct State;
    class Hold;
    // The engine, made if need be, and a hold that keeps it while it lives.
    // Throws Error when the module cannot be loaded.
    std::pair<SpeechEngine *, std::shared_ptr<void>> held() const;

    std::shared_ptr<State> m_state;
};

} // namespace doduvadiv
