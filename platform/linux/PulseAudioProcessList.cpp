#include "PulseAudioProcessList.h"

#include "PulseSupport.h"

#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <mutex>

namespace doduvadiv {

using namespace std::chrono_literals;

namespace {
constexpr auto connectLimit = 1000ms;
constexpr auto readLimit = 1000ms;

// Reads wait on the sound server; they get threads of their own so they never
// hold up the shared pool that does CPU work.
Q_GLOBAL_STATIC(QThreadPool, introspectionPool)

struct Listing {
    std::vector<AudioProcess> processes;
    bool done = false;
};

AudioProcess processOf(const pa_proplist *props) {
    AudioProcess p;
    p.bundleID = pulse::property(props, PA_PROP_APPLICATION_ID);
    p.binary = pulse::property(props, PA_PROP_APPLICATION_PROCESS_BINARY);
    p.applicationName = pulse::property(props, PA_PROP_APPLICATION_NAME);
    p.pid = pulse::property(props, PA_PROP_APPLICATION_PROCESS_ID).toLongLong();
    return p;
}

// Source-outputs (recording) and sink-inputs (playing) are listed alike; paused streams don't count.
template <typename Info> void collectStreams(pa_context *, const Info *info, int eol, void *userdata) {
    auto *l = static_cast<Listing *>(userdata);
    if (eol != 0) {
        l->done = true;
        return;
    }
    if (info && !info->corked)
        l->processes.push_back(processOf(info->proplist));
}
} // namespace

// A plain PulseAudio main loop driven by whichever worker runs a read; one
// read at a time.
class PulseAudioProcessList::Connection {
public:
    ~Connection() { disconnect(); }

    std::vector<AudioProcess> read(Direction direction) {
        std::lock_guard lock(m_mutex);
        if (!ensureConnected()) {
            connected = false;
            return {};
        }
        Listing listing;
        pa_operation *op = nullptr;
        if (direction == Direction::Input)
            op = pa_context_get_source_output_info_list(m_context, &collectStreams<pa_source_output_info>, &listing);
        else
            op = pa_context_get_sink_input_info_list(m_context, &collectStreams<pa_sink_input_info>, &listing);
        if (!op) {
            disconnect();
            return {};
        }
        const bool finished = pulse::iterateUntil(m_loop, [&listing] { return listing.done; }, readLimit);
        if (!finished) {
            pa_operation_cancel(op);
            pa_operation_unref(op);
            // the listing may still be written to: drop the connection with it
            disconnect();
            return {};
        }
        pa_operation_unref(op);
        connected = true;
        return listing.processes;
    }

    std::atomic<bool> connected{false};

private:
    bool ensureConnected() {
        if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
            return true;
        disconnect();
        m_loop = pa_mainloop_new();
        if (!m_loop)
            return false;
        pa_proplist *props = pulse::clientProperties();
        m_context = pa_context_new_with_proplist(pa_mainloop_get_api(m_loop), "Doduvadiv call detection", props);
        pa_proplist_free(props);
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            disconnect();
            return false;
        }
        pa_context *context = m_context;
        const bool settled = pulse::iterateUntil(
            m_loop,
            [context] {
                const pa_context_state_t s = pa_context_get_state(context);
                return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
            },
            connectLimit);
        if (!settled || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            disconnect();
            return false;
        }
        return true;
    }

    void disconnect() {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        if (m_loop) {
            pa_mainloop_free(m_loop);
            m_loop = nullptr;
        }
        connected = false;
    }

    std::mutex m_mutex;
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

// Subscribes to the server's stream events (programs starting, changing or
// ending a recording or playback) on a threaded main loop, which sleeps in
// poll() while nothing happens. Every event, and every gain or loss of the
// subscription, is told through `notify`, from the loop's thread; a burst
// of events is told once until the owner has taken it.
class PulseAudioProcessList::Watcher {
public:
    explicit Watcher(std::function<void()> notify) : m_notify(std::move(notify)) {}

    ~Watcher() {
        if (!m_loop)
            return;
        pa_threaded_mainloop_stop(m_loop);
        dropContext();
        pa_threaded_mainloop_free(m_loop);
    }

    // Connects, unless connected or connecting. Owner's thread.
    void ensureConnected() {
        if (!m_loop) {
            m_loop = pa_threaded_mainloop_new();
            if (m_loop && pa_threaded_mainloop_start(m_loop) < 0) {
                pa_threaded_mainloop_free(m_loop);
                m_loop = nullptr;
            }
            if (!m_loop)
                return;
        }
        pa_threaded_mainloop_lock(m_loop);
        const pa_context_state_t state = m_context ? pa_context_get_state(m_context) : PA_CONTEXT_FAILED;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            dropContext();
            pa_proplist *props = pulse::clientProperties();
            m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop),
                                                     "Doduvadiv call detection", props);
            pa_proplist_free(props);
            if (m_context) {
                pa_context_set_state_callback(m_context, &Watcher::onState, this);
                pa_context_set_subscribe_callback(m_context, &Watcher::onEvent, this);
                if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
                    dropContext();
            }
        }
        pa_threaded_mainloop_unlock(m_loop);
    }

    bool isWatching() const { return m_watching.load(); }
    // The owner took the last notice; the next event is told again.
    void taken() { m_pending = false; }

private:
    // Loop's thread, or the owner's with the loop locked.
    void dropContext() {
        if (!m_context)
            return;
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
        setWatching(false);
    }

    void setWatching(bool on) {
        if (m_watching.exchange(on) != on)
            tell();
    }

    void tell() {
        if (!m_pending.exchange(true))
            m_notify();
    }

    static void onState(pa_context *context, void *userdata) {
        auto *w = static_cast<Watcher *>(userdata);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
            pa_operation *op = pa_context_subscribe(
                context, mask,
                [](pa_context *, int success, void *data) {
                    static_cast<Watcher *>(data)->setWatching(success != 0);
                },
                w);
            if (op)
                pa_operation_unref(op);
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            w->setWatching(false); // the server went away: the next read connects again
        }
    }

    static void onEvent(pa_context *, pa_subscription_event_type_t, uint32_t, void *userdata) {
        static_cast<Watcher *>(userdata)->tell();
    }

    std::function<void()> m_notify;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    std::atomic<bool> m_watching{false};
    std::atomic<bool> m_pending{false};
};

PulseAudioProcessList::PulseAudioProcessList() : m_connection(std::make_shared<Connection>()) {}

// A read still running keeps the connection alive and drops it when it ends.
// The watcher's thread ends before the object its notices go to.
PulseAudioProcessList::~PulseAudioProcessList() { m_watcher.reset(); }

bool PulseAudioProcessList::isConnected() const { return m_connection->connected.load(); }

bool PulseAudioProcessList::isWatching() const { return m_watcher && m_watcher->isWatching(); }

void PulseAudioProcessList::watchChanges(std::function<void()> changed) {
    m_changed = std::move(changed);
    if (!m_changed) {
        m_watcher.reset();
        return;
    }
    if (m_watcher)
        return;
    m_notices = std::make_unique<QObject>();
    QObject *notices = m_notices.get();
    m_watcher = std::make_unique<Watcher>([this, notices] {
        // Queued to the owner's thread; dropped if the list is gone by then.
        QMetaObject::invokeMethod(
            notices,
            [this] {
                if (!m_watcher)
                    return;
                m_watcher->taken();
                if (m_changed)
                    m_changed();
            },
            Qt::QueuedConnection);
    });
    m_watcher->ensureConnected();
}

QCoro::Task<std::vector<AudioProcess>> PulseAudioProcessList::running(Direction direction) {
    // While the subscription is down (no server yet, or it went away), every read tries it again.
    if (m_watcher && !m_watcher->isWatching())
        m_watcher->ensureConnected();
    std::shared_ptr<Connection> connection = m_connection;
    // The future's watcher hands the list back to this thread with a queued call.
    // (A named future: GCC 12 mishandles a temporary one that is already finished.)
    QFuture<std::vector<AudioProcess>> reading =
        QtConcurrent::run(introspectionPool(), [connection, direction] { return connection->read(direction); });
    std::vector<AudioProcess> processes = co_await reading;
    co_return processes;
}

} // namespace doduvadiv
