#include "PulseAudioProcessList.h"

#include "PulseSupport.h"

namespace doduvadiv {

using namespace std::chrono_literals;

namespace {
constexpr auto connectLimit = 1000ms;
constexpr auto readLimit = 1000ms;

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

PulseAudioProcessList::PulseAudioProcessList() = default;

PulseAudioProcessList::~PulseAudioProcessList() { disconnect(); }

void PulseAudioProcessList::disconnect() {
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    if (m_loop) {
        pa_mainloop_free(m_loop);
        m_loop = nullptr;
    }
    m_connected = false;
}

bool PulseAudioProcessList::ensureConnected() {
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

std::vector<AudioProcess> PulseAudioProcessList::running(Direction direction) {
    if (!ensureConnected())
        return {};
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
    m_connected = true;
    return listing.processes;
}

} // namespace doduvadiv
