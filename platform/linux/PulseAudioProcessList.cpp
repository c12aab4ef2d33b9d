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

PulseAudioProcessList::PulseAudioProcessList() : m_connection(std::make_shared<Connection>()) {}

// A read still running keeps the connection alive and drops it when it ends.
PulseAudioProcessList::~PulseAudioProcessList() = default;

bool PulseAudioProcessList::isConnected() const { return m_connection->connected.load(); }

QCoro::Task<std::vector<AudioProcess>> PulseAudioProcessList::running(Direction direction) {
    std::shared_ptr<Connection> connection = m_connection;
    // The future's watcher hands the list back to this thread with a queued call.
    // (A named future: GCC 12 mishandles a temporary one that is already finished.)
    QFuture<std::vector<AudioProcess>> reading =
        QtConcurrent::run(introspectionPool(), [connection, direction] { return connection->read(direction); });
    std::vector<AudioProcess> processes = co_await reading;
    co_return processes;
}

} // namespace doduvadiv
