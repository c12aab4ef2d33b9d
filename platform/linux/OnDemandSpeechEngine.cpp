/*
 * Makes the speech engine on demand, counts its users and drops it after a quiet spell. held()
 * makes the engine and a Hold under the state's lock, and the recogniser, reader and converter
 * wrappers keep that Hold. When the last one goes, letGo() queues a timer whose background task
 * calls release(). The mutex covers the fields of State, while calls into the engine itself run
 * outside it.
 */
#include "OnDemandSpeechEngine.h"

#include "BackendModule.h"
#include "Backends.h"
#include "base/FreedMemory.h"
#include "base/ThreadPools.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

namespace doduvadiv {

Q_LOGGING_CATEGORY(speechMemoryLog, "doduvadiv.speech", QtWarningMsg)

struct OnDemandSpeechEngine::State : std::enable_shared_from_this<State> {
    mutable std::mutex mutex;
    std::unique_ptr<SpeechEngine> engine;
    int users = 0;           // holds alive: objects made, calls under way
    quint64 generation = 0;  // a release is for the moment its timer was set
    int releases = 0;
    std::chrono::milliseconds delay = releaseDelay;

    // The engine, made if need be; throws Error when the module cannot be loaded.
    SpeechEngine &engineLocked() {
        if (!engine) {
            QString problem;
            if (auto *backend = BackendModule::backend<SpeechBackend>(moduleName(), &problem))
                engine = backend->makeSpeechEngine();
            // The failure is not remembered: engine stays null, so the next call asks for the
            // backend again.
            if (!engine)
                throw Error(QStringLiteral("On-device transcription isn't available: ") + problem);
        }
        return *engine;
    }

    void letGo() {
        std::lock_guard lock(mutex);
        if (--users > 0)
            return;
        // Each drop to zero gets its own number, and only the newest timer may release. With a
        // delay of 15 s, a count that reaches zero at 0 s (due 1) and, after another use, at 10 s
        // (due 2) releases nothing at 15 s, because generation is 2 by then; the engine goes at 25
        // s.
        const quint64 due = ++generation;
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        // Weak, so a pending timer does not keep the state and its engine alive once their owner
        // is gone.
        std::weak_ptr<State> weak = weak_from_this();
        const std::chrono::milliseconds wait = delay;
        // The timer lives on the main thread, whichever thread let go.
        QMetaObject::invokeMethod(
            app,
            [weak, due, wait] {
                QTimer::singleShot(wait, QCoreApplication::instance(), [weak, due] {
                    // Destroying the engine and trimming the heap take time that the main thread
                    // should not spend.
                    ThreadPools::background().start([weak, due] {
                        if (const std::shared_ptr<State> state = weak.lock())
                            state->release(due);
                    });
                });
            },
            Qt::QueuedConnection);
    }

    void release(quint64 due) {
        std::unique_ptr<SpeechEngine> released;
        {
            std::lock_guard lock(mutex);
            // A new hold does not change generation, so users is checked too: it catches an object
            // made since the timer was set and still alive.
            if (due != generation || users > 0 || !engine)
                return;
            // Only moved out under the lock and destroyed after it, so a caller that needs an
            // engine meanwhile does not wait for the old one to be torn down.
            released = std::move(engine);
            ++releases;
        }
        released.reset();
        // Has to follow the reset, as only memory already freed can go back.
        const bool gaveBack = FreedMemory::giveBack();
        // Until the next meeting none of the recogniser's code runs.
        QSet<QByteArray> loaded;
        if (auto *backend = BackendModule::backend<SpeechBackend>(moduleName()))
            loaded = backend->librariesLoaded();
        BackendModule::dropCodePages(moduleName(), loaded);
        qCDebug(speechMemoryLog, "speech engine let go%s", gaveBack ? ", freed memory given back" : "");
    }
};

// Keeps the engine while it lives; made with the state's lock held.
class OnDemandSpeechEngine::Hold {
public:
    explicit Hold(const std::shared_ptr<State> &state) : m_state(state) { ++state->users; }
    // letGo() takes the mutex, which is not recursive, so a hold must not end on a thread that has
    // it locked.
    ~Hold() {
        if (const std::shared_ptr<State> state = m_state.lock())
            state->letGo();
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

private:
    std::weak_ptr<State> m_state;
};

namespace {
// The objects the engine makes, each keeping it while it lives. The hold
// is declared first: it goes after the object it keeps.
template <typename Interface> class Held : public Interface {
public:
    Held(std::shared_ptr<void> hold, std::unique_ptr<Interface> inner) : m_hold(std::move(hold)), m_inner(std::move(inner)) {}

protected:
    // Untyped because Hold is private to OnDemandSpeechEngine; a shared_ptr<void> still runs the
    // destructor of the type it was made with.
    std::shared_ptr<void> m_hold;
    std::unique_ptr<Interface> m_inner;
};

class HeldRecognizer : public Held<SpeechRecognizer> {
public:
    using Held::Held;
    AudioFormat audioFormat() const override { return m_inner->audioFormat(); }
    void setContextualStrings(const QStringList &strings) override { m_inner->setContextualStrings(strings); }
    void awaitVocabulary() override { m_inner->awaitVocabulary(); }
    void process(const AudioBuffer &buffer, const ResultHandler &handler) override { m_inner->process(buffer, handler); }
    void finish(const ResultHandler &handler) override { m_inner->finish(handler); }
};

class HeldReader : public Held<AudioFileReader> {
public:
    using Held::Held;
    AudioFormat format() const override { return m_inner->format(); }
    AudioBuffer read(qint64 frames) override { return m_inner->read(frames); }
};

class HeldConverter : public Held<AudioFormatConverter> {
public:
    using Held::Held;
    const AudioFormat &target() const override { return m_inner->target(); }
    std::optional<AudioBuffer> convert(const AudioBuffer &buffer) override { return m_inner->convert(buffer); }
    std::optional<AudioBuffer> flush() override { return m_inner->flush(); }
};
} // namespace

OnDemandSpeechEngine::OnDemandSpeechEngine() : m_state(std::make_shared<State>()) {}

OnDemandSpeechEngine::~OnDemandSpeechEngine() = default;

std::pair<SpeechEngine *, std::shared_ptr<void>> OnDemandSpeechEngine::held() const {
    // One lock covers making the engine and counting the hold, so release() cannot drop the engine
    // between the two.
    std::lock_guard lock(m_state->mutex);
    SpeechEngine &engine = m_state->engineLocked();
    return {&engine, std::make_shared<Hold>(m_state)};
}

std::optional<QString> OnDemandSpeechEngine::supportedLocale(const QString &requested) const {
    try {
        // The hold ends with this block, so a mere locale query also starts the release delay anew
        // when nothing else uses the engine.
        const auto [engine, hold] = held();
        return engine->supportedLocale(requested);
    } catch (const Error &) {
        return std::nullopt;
    }
}

std::unique_ptr<SpeechRecognizer> OnDemandSpeechEngine::makeRecognizer(const QString &locale) {
    const auto [engine, hold] = held();
    // The wrapper shares this call's hold, so the count does not fall on return. If the engine
    // throws instead, the hold ends here and the count goes down again.
    return std::make_unique<HeldRecognizer>(hold, engine->makeRecognizer(locale));
}

std::unique_ptr<AudioFileReader> OnDemandSpeechEngine::openFile(const QString &path) {
    const auto [engine, hold] = held();
    return std::make_unique<HeldReader>(hold, engine->openFile(path));
}

std::unique_ptr<AudioFormatConverter> OnDemandSpeechEngine::makeConverter(const AudioFormat &target) {
    const auto [engine, hold] = held();
    return std::make_unique<HeldConverter>(hold, engine->makeConverter(target));
}

bool OnDemandSpeechEngine::isHeld() const {
    std::lock_guard lock(m_state->mutex);
    // Stays true during the release delay, when no object is left.
    return m_state->engine != nullptr;
}

int OnDemandSpeechEngine::releases() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->releases;
}

void OnDemandSpeechEngine::setReleaseDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(m_state->mutex);
    // Read when the count reaches zero, so a timer already set keeps its earlier wait.
    m_state->delay = delay;
}

} // namespace doduvadiv
