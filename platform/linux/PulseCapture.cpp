#include "PulseCapture.h"

#include "PulseSupport.h"
#include "SampleRateConverter.h"
#include "audio/CaptureFailure.h"

namespace doduvadiv {

using namespace std::chrono_literals;

namespace {
constexpr auto startLimit = 5000ms;

struct ServerNames {
    QString defaultSource;
    QString defaultSink;
    bool done = false;
};

struct DeviceInfo {
    bool found = false;
    bool done = false;
    pa_sample_spec sampleFormat{};
    QString monitor; // sinks only
};

QString failureText(const QString &step, pa_context *context) {
    return QStringLiteral("Couldn't ") + step + QStringLiteral(" (") + pulse::contextError(context) +
           QStringLiteral(")");
}
} // namespace

PulseCapture::PulseCapture(Kind kind, AudioFormat target, std::unique_ptr<AudioFormatConverter> converter)
    : m_kind(kind), m_target(target), m_givenConverter(std::move(converter)) {}

PulseCapture::~PulseCapture() { stop(); }

bool PulseCapture::isRunning() const { return m_running.load(); }

QString PulseCapture::deviceName() const {
    std::lock_guard lock(m_infoMutex);
    return m_device;
}

AudioFormat PulseCapture::sourceFormat() const {
    std::lock_guard lock(m_infoMutex);
    return m_sourceFormat;
}

void PulseCapture::fail(const QString &text) {
    if (m_stopping || m_failed)
        return;
    m_failed = true;
    m_running = false;
    if (m_onError)
        m_onError(text);
}

void PulseCapture::deliver(const void *data, size_t bytes) {
    if (!m_onBuffer || m_stopping)
        return;
    AudioBuffer buffer;
    buffer.format = m_sourceFormat;
    buffer.data = QByteArray(static_cast<const char *>(data), qsizetype(bytes));
    if (buffer.frameCount() == 0)
        return;
    if (auto converted = m_converter->convert(buffer))
        m_onBuffer(*converted);
}

void PulseCapture::start() {
    stop();
    m_stopping = false;
    m_failed = false;
    // A fresh converter per start: a new stream may have a new format.
    m_converter = m_givenConverter ? std::move(m_givenConverter) : std::make_unique<SampleRateConverter>(m_target);

    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        throw CaptureFailure(QStringLiteral("Couldn't connect to the sound server (PulseAudio: out of memory)"));
    pa_proplist *props = pulse::clientProperties(m_kind == Kind::Microphone ? "phone" : nullptr);
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Doduvadiv", props);
    pa_proplist_free(props);
    if (!m_context) {
        stop();
        throw CaptureFailure(QStringLiteral("Couldn't connect to the sound server (PulseAudio: out of memory)"));
    }
    pa_context_set_state_callback(
        m_context,
        [](pa_context *c, void *userdata) {
            auto *self = static_cast<PulseCapture *>(userdata);
            const pa_context_state_t s = pa_context_get_state(c);
            if (self->m_running && (s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED))
                self->fail(failureText(QStringLiteral("keep capturing"), c));
            pa_threaded_mainloop_signal(self->m_loop, 0);
        },
        this);

    if (pa_threaded_mainloop_start(m_loop) < 0) {
        stop();
        throw CaptureFailure(QStringLiteral("Couldn't connect to the sound server (PulseAudio: no thread)"));
    }

    pa_threaded_mainloop_lock(m_loop);
    // Everything below runs with the loop's lock; failures unlock, stop and throw.
    auto bail = [this](const QString &text) {
        pa_threaded_mainloop_unlock(m_loop);
        stop();
        throw CaptureFailure(text);
    };

    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        bail(failureText(QStringLiteral("connect to the sound server"), m_context));
    pa_context *context = m_context;
    pulse::waitUntil(
        m_loop,
        [context] {
            const pa_context_state_t s = pa_context_get_state(context);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        },
        startLimit);
    if (pa_context_get_state(m_context) != PA_CONTEXT_READY)
        bail(failureText(QStringLiteral("connect to the sound server"), m_context));

    // Which device: the default source, or the monitor of the default sink.
    ServerNames names;
    struct Waiter {
        pa_threaded_mainloop *loop;
        void *target;
    };
    Waiter serverWait{m_loop, &names};
    pa_operation *op = pa_context_get_server_info(
        m_context,
        [](pa_context *, const pa_server_info *info, void *userdata) {
            auto *w = static_cast<Waiter *>(userdata);
            auto *n = static_cast<ServerNames *>(w->target);
            if (info) {
                n->defaultSource = QString::fromUtf8(info->default_source_name ? info->default_source_name : "");
                n->defaultSink = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
            }
            n->done = true;
            pa_threaded_mainloop_signal(w->loop, 0);
        },
        &serverWait);
    if (op) {
        pulse::waitUntil(m_loop, [&names] { return names.done; }, startLimit);
        if (!names.done)
            pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    if (!names.done)
        bail(failureText(QStringLiteral("read the sound server's devices"), m_context));

    DeviceInfo device;
    Waiter deviceWait{m_loop, &device};
    QString recordFrom;
    if (m_kind == Kind::Microphone) {
        if (names.defaultSource.isEmpty())
            bail(QStringLiteral("No microphone input"));
        const QByteArray name = names.defaultSource.toUtf8();
        op = pa_context_get_source_info_by_name(
            m_context, name.constData(),
            [](pa_context *, const pa_source_info *info, int eol, void *userdata) {
                auto *w = static_cast<Waiter *>(userdata);
                auto *d = static_cast<DeviceInfo *>(w->target);
                if (info && eol == 0) {
                    d->found = true;
                    d->sampleFormat = info->sample_spec;
                } else {
                    d->done = true;
                }
                pa_threaded_mainloop_signal(w->loop, 0);
            },
            &deviceWait);
        recordFrom = names.defaultSource;
    } else {
        if (names.defaultSink.isEmpty())
            bail(QStringLiteral("No default output device"));
        const QByteArray name = names.defaultSink.toUtf8();
        op = pa_context_get_sink_info_by_name(
            m_context, name.constData(),
            [](pa_context *, const pa_sink_info *info, int eol, void *userdata) {
                auto *w = static_cast<Waiter *>(userdata);
                auto *d = static_cast<DeviceInfo *>(w->target);
                if (info && eol == 0) {
                    d->found = true;
                    d->sampleFormat = info->sample_spec;
                    d->monitor = QString::fromUtf8(info->monitor_source_name ? info->monitor_source_name : "");
                } else {
                    d->done = true;
                }
                pa_threaded_mainloop_signal(w->loop, 0);
            },
            &deviceWait);
    }
    if (op) {
        pulse::waitUntil(m_loop, [&device] { return device.done; }, startLimit);
        if (!device.done)
            pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    if (m_kind == Kind::Microphone) {
        if (!device.found || device.sampleFormat.rate == 0 || device.sampleFormat.channels == 0)
            bail(QStringLiteral("No microphone input"));
    } else {
        if (!device.found)
            bail(QStringLiteral("No default output device"));
        if (device.monitor.isEmpty())
            bail(QStringLiteral("No output device monitor"));
        recordFrom = device.monitor;
    }

    // Record as floats at the device's rate; call audio mixed to one channel.
    pa_sample_spec sampleFormat;
    sampleFormat.format = PA_SAMPLE_FLOAT32LE;
    sampleFormat.rate = device.sampleFormat.rate > 0 ? device.sampleFormat.rate : 48000;
    sampleFormat.channels = m_kind == Kind::SystemAudio ? 1 : (device.sampleFormat.channels > 0 ? device.sampleFormat.channels : 1);
    {
        std::lock_guard lock(m_infoMutex);
        m_sourceFormat = AudioFormat{double(sampleFormat.rate), int(sampleFormat.channels), AudioFormat::Sample::Float32};
        m_device = recordFrom;
    }

    pa_proplist *streamProps = pulse::clientProperties(m_kind == Kind::Microphone ? "phone" : nullptr);
    m_stream = pa_stream_new_with_proplist(
        m_context, m_kind == Kind::Microphone ? "Doduvadiv microphone" : "Doduvadiv call audio", &sampleFormat, nullptr,
        streamProps);
    pa_proplist_free(streamProps);
    if (!m_stream)
        bail(failureText(QStringLiteral("start capture"), m_context));

    pa_stream_set_state_callback(
        m_stream,
        [](pa_stream *s, void *userdata) {
            auto *self = static_cast<PulseCapture *>(userdata);
            const pa_stream_state_t st = pa_stream_get_state(s);
            if (self->m_running && (st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED))
                self->fail(failureText(QStringLiteral("keep capturing"), self->m_context));
            pa_threaded_mainloop_signal(self->m_loop, 0);
        },
        this);
    pa_stream_set_read_callback(
        m_stream,
        [](pa_stream *s, size_t, void *userdata) {
            auto *self = static_cast<PulseCapture *>(userdata);
            while (pa_stream_readable_size(s) > 0) {
                const void *data = nullptr;
                size_t bytes = 0;
                if (pa_stream_peek(s, &data, &bytes) < 0)
                    return;
                if (bytes == 0)
                    return;
                if (data)
                    self->deliver(data, bytes);
                pa_stream_drop(s);
            }
        },
        this);

    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(framesPerBuffer * pa_frame_size(&sampleFormat));
    const QByteArray device8 = recordFrom.toUtf8();
    if (pa_stream_connect_record(m_stream, device8.constData(), &attr, PA_STREAM_ADJUST_LATENCY) < 0)
        bail(failureText(QStringLiteral("start capture"), m_context));
    pa_stream *stream = m_stream;
    pulse::waitUntil(
        m_loop,
        [stream] {
            const pa_stream_state_t s = pa_stream_get_state(stream);
            return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
        },
        startLimit);
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
        bail(m_kind == Kind::Microphone ? QStringLiteral("No microphone input")
                                        : failureText(QStringLiteral("start capture"), m_context));
    m_running = true;
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseCapture::stop() {
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    m_stopping = true;
    m_running = false;
    if (m_stream) {
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

bool PulseCapture::requestAccess() {
    PulseCapture probe(Kind::Microphone, AudioFormat{16000, 1, AudioFormat::Sample::Int16});
    try {
        probe.start();
    } catch (const CaptureFailure &) {
        return false;
    }
    probe.stop();
    return true;
}

} // namespace doduvadiv
