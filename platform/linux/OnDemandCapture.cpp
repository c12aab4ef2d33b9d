/*
 * Gets captures and microphone access from the sound backend. make() asks for the backend on the
 * calling thread and, when there is none, returns a capture that carries the problem text until
 * start() throws it. requestAccess() maps the module on the background pool first, so that looking
 * up the backend afterwards need not do that work on the caller's thread.
 */
#include "OnDemandCapture.h"

#include "BackendModule.h"
#include "Backends.h"
#include "OnDemandAudioProcessList.h"

#include "audio/CaptureFailure.h"
#include "base/ThreadPools.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv {

namespace {
// What stands in for a capture when the sound module cannot be loaded.
class UnavailableCapture : public AudioSource {
public:
    explicit UnavailableCapture(QString problem) : m_problem(std::move(problem)) {}
    QCoro::Task<void> start() override {
        throw CaptureFailure(QStringLiteral("Audio capture isn't available: ") + m_problem);
        // Not reached, but it makes this function a coroutine: the exception is kept in the task
        // and comes out where the task is awaited.
        co_return;
    }
    void stop() override {}
    bool isRunning() const override { return false; }

private:
    QString m_problem;
};
} // namespace

std::unique_ptr<AudioSource> OnDemandCapture::make(bool microphone, AudioFormat target) {
    QString problem;
    auto *backend = BackendModule::backend<SoundBackend>(OnDemandAudioProcessList::moduleName(), &problem);
    if (!backend)
        return std::make_unique<UnavailableCapture>(problem);
    return backend->makeCapture(microphone ? SoundBackend::Source::Microphone : SoundBackend::Source::SystemAudio,
                                target);
}

QCoro::Task<bool> OnDemandCapture::requestAccess() {
    const QString name = OnDemandAudioProcessList::moduleName();
    auto loading = QtConcurrent::run(&ThreadPools::background(), [name] { BackendModule::load(name); });
    co_await std::move(loading);
    auto *backend = BackendModule::backend<SoundBackend>(name);
    if (!backend)
        co_return false;
    co_return co_await backend->requestMicAccess();
}

} // namespace doduvadiv
