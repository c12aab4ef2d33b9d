/*
 * Records the default microphone, or what the default output plays, through PulseAudio and passes
 * converted buffers to a handler. A start is a coroutine: it makes a session, opens it on a worker
 * thread, and publishes it as the running one only if no stop or newer start came in between. Once
 * open, audio flows on PulseAudio's own thread from the stream through the converter to the
 * handler. The state that coroutines need lives in a shared block that may outlive the capture
 * object. A session serves one start, and must not be closed while its opening still runs.
 */
#include "PulseCapture.h"

#include "PulseSupport.h"
#include "SampleRateConverter.h"
#include "audio/CaptureFailure.h"

#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <mutex>

namespace doduvadiv {

using namespace std::chrono_literals;

namespace {
// Applies to each wait in open(), not to the whole start: with four waits (connection, server
// names, device, stream) a slow server can hold a worker for about 20 s.
constexpr auto startLimit = 5000ms;

// Starts wait on the sound server; they get threads of their own so they never
// hold up the shared pool that does CPU work.
Q_GLOBAL_STATIC(QThreadPool, startPool)

struct ServerNames {
    QString defaultSource;
    QString defaultSink;
    bool done = false;
};

// PulseAudio reports a lookup in several calls: one with the device, then one that ends the list.
// `done` without `found` therefore means that the server answered but has no such device.
struct DeviceInfo {
    bool found = false;
    bool done = false;
    pa_sample_spec sampleFormat{};
    QString monitor; // sinks only
};

// Why a step failed: the server's error, or that it never answered. An error
// code of 0 ("OK") is never a reason.
QString failureText(const QString &step, pa_context *context, bool timedOut) {
    QString reason;
    if (timedOut) {
        reason = QStringLiteral("PulseAudio: timed out");
    } else {
        // Without a context there is no error to ask for, so a refused connection stands in. A
        // timeout is handled before this, because it leaves no error code of its own.
        const int code = context ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED;
        reason = code == PA_OK ? QStringLiteral("PulseAudio: no answer") : pulse::errorText(code);
    }
    return QStringLiteral("Couldn't ") + step + QStringLiteral(" (") + reason + QStringLiteral(")");
}
} // namespace

// One start's loop, context and stream. open() runs on a worker thread,
// everything else on the owner's thread (or wherever the last reference goes).
class PulseCapture::Session {
public:
    enum class Outcome { Running, Failed, Cancelled };

    Session(Kind kind, AudioFormat target, std::unique_ptr<AudioFormatConverter> converter, BufferHandler onBuffer,
            ErrorHandler onError)
        : m_kind(kind), m_target(target), m_converter(std::move(converter)), m_onBuffer(std::move(onBuffer)),
          m_onError(std::move(onError)) {}
    ~Session() { close(); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    Outcome open();
    // Stops deliveries: once it returns no handler is running or will run,
    // and an open() still running gives up at its next wait.
    void cancel();
    void close();

    // Set at the very end of open(). The state callbacks report through the error handler only
    // while it is true; earlier failures come back as open()'s outcome, so one failure is not told
    // twice.
    std::atomic<bool> running{false};
    QString failure;          // set by open() when it fails
    AudioFormat sourceFormat; // set by open()
    QString device;           // set by open()

private:
    bool wait(const std::function<bool()> &done); // loop lock held; false when cancelled or timed out
    void fail(const QString &text);               // PulseAudio thread, lock held
    void deliver(const void *data, size_t bytes); // PulseAudio thread, lock held
    Outcome bail(const QString &text);            // lock held

    Kind m_kind;
    AudioFormat m_target;
    std::unique_ptr<AudioFormatConverter> m_converter;
    BufferHandler m_onBuffer;
    ErrorHandler m_onError;

    std::mutex m_loopMutex; // guards m_loop itself (creation, freeing) and m_cancelled
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    // Never goes back to false, which is why a session cannot be opened a second time after a
    // cancel.
    std::atomic<bool> m_cancelled{false};
    bool m_failed = false;
};

bool PulseCapture::Session::wait(const std::function<bool()> &done) {
    pulse::waitUntil(
        m_loop, [&] { return m_cancelled.load() || done(); }, startLimit);
    // The condition is checked again because the wait also ends on a timeout or a cancel. open()
    // ignores this result and looks at the state itself, to tell a timeout from a server error.
    return !m_cancelled && done();
}

// When the server goes away both the context and the stream may report it; m_failed lets the first
// through. The handler runs on PulseAudio's thread with the loop locked, so it must not call
// stop() directly: PulseAudio forbids taking that lock on its own thread.
void PulseCapture::Session::fail(const QString &text) {
    if (m_cancelled || m_failed)
        return;
    m_failed = true;
    running = false;
    if (m_onError)
        m_onError(text);
}

// Doesn't look at `running`, so the first buffers can reach the handler before start() has
// completed.
void PulseCapture::Session::deliver(const void *data, size_t bytes) {
    if (!m_onBuffer || m_cancelled)
        return;
    AudioBuffer buffer;
    buffer.format = sourceFormat;
    // Copied, because PulseAudio's memory is valid only until the read callback drops the
    // fragment.
    buffer.data = QByteArray(static_cast<const char *>(data), qsizetype(bytes));
    if (buffer.frameCount() == 0)
        return;
    // The converter may give nothing for a piece of audio; the handler is then not called.
    if (auto converted = m_converter->convert(buffer))
        m_onBuffer(*converted);
}

PulseCapture::Session::Outcome PulseCapture::Session::bail(const QString &text) {
    // A cancel cuts waits short, and what it leaves behind looks like a failure. Checking it first
    // keeps a deliberate stop from being reported as an error.
    if (m_cancelled)
        return Outcome::Cancelled;
    failure = text;
    return Outcome::Failed;
}

void PulseCapture::Session::cancel() {
    std::lock_guard guard(m_loopMutex);
    // No loop yet, or already closed. open() checks the flag under the same mutex before it makes
    // the loop, so it cannot miss a cancel that came first.
    if (!m_loop) {
        m_cancelled = true;
        return;
    }
    // Taking the lock waits for a delivery in progress to end.
    pa_threaded_mainloop_lock(m_loop);
    // Set and signalled under the loop's lock, so a wait cannot check the flag, miss the change
    // and then sleep through the signal. The mutex is taken before the loop's lock; open() never
    // takes them the other way round, which would deadlock.
    m_cancelled = true;
    running = false;
    pa_threaded_mainloop_signal(m_loop, 0);
    pa_threaded_mainloop_unlock(m_loop);
}

// May be called repeatedly: a later call finds no loop and returns. It frees what open() works
// with, so a start still being opened gets cancel() instead, and close() once its worker is done.
void PulseCapture::Session::close() {
    cancel();
    pa_threaded_mainloop *loop = nullptr;
    {
        std::lock_guard guard(m_loopMutex);
        loop = m_loop;
    }
    if (!loop)
        return;
    pa_threaded_mainloop_lock(loop);
    if (m_stream) {
        // Callbacks go first, since disconnecting changes the state and would call them again. The
        // stream goes before the context it belongs to.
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
    // Stopping joins the loop's thread, which needs the lock to finish; holding it here would
    // deadlock.
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    {
        std::lock_guard guard(m_loopMutex);
        // Cleared under the mutex before the loop is freed, so a cancel() from another thread
        // finds either a live loop or none.
        m_loop = nullptr;
    }
    pa_threaded_mainloop_free(loop);
}

// Connects, finds the device, then opens a record stream on it. A failed or cancelled open leaves
// its PulseAudio objects in place for close() to free.
PulseCapture::Session::Outcome PulseCapture::Session::open() {
    {
        std::lock_guard guard(m_loopMutex);
        if (m_cancelled)
            return Outcome::Cancelled;
        m_loop = pa_threaded_mainloop_new();
    }
    if (!m_loop)
        return bail(QStringLiteral("Couldn't connect to the sound server (PulseAudio: out of memory)"));
    pa_proplist *props = pulse::clientProperties(m_kind == Kind::Microphone ? "phone" : nullptr);
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Doduvadiv", props);
    pa_proplist_free(props);
    if (!m_context)
        return bail(QStringLiteral("Couldn't connect to the sound server (PulseAudio: out of memory)"));
    // Set before the loop's thread starts, so no lock is needed yet. The signal wakes wait() on
    // each state change.
    pa_context_set_state_callback(
        m_context,
        [](pa_context *c, void *userdata) {
            auto *self = static_cast<Session *>(userdata);
            const pa_context_state_t s = pa_context_get_state(c);
            if (self->running && (s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED))
                self->fail(failureText(QStringLiteral("keep capturing"), c, false));
            pa_threaded_mainloop_signal(self->m_loop, 0);
        },
        this);

    if (pa_threaded_mainloop_start(m_loop) < 0)
        return bail(QStringLiteral("Couldn't connect to the sound server (PulseAudio: no thread)"));

    pa_threaded_mainloop_lock(m_loop);
    // Everything below runs with the loop's lock; the lock is given back on every way out.
    struct Unlock {
        // Destroyed after the return value is computed, so bail() and failureText() in the return
        // statements below still run under the lock.
        pa_threaded_mainloop *loop;
        ~Unlock() { pa_threaded_mainloop_unlock(loop); }
    } unlock{m_loop};

    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return bail(failureText(QStringLiteral("connect to the sound server"), m_context, false));
    pa_context *context = m_context;
    // A dead connection counts as settled too, so a refusal ends the wait at once. If it is still
    // unsettled afterwards, the time ran out, and that is the reason reported.
    auto contextSettled = [context] {
        const pa_context_state_t s = pa_context_get_state(context);
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    };
    wait(contextSettled);
    if (pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return bail(failureText(QStringLiteral("connect to the sound server"), m_context, !contextSettled()));

    // Which device: the default source, or the monitor of the default sink.
    ServerNames names;
    // PulseAudio hands a callback one pointer, and these need two things: the loop to signal and
    // the struct to fill.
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
        wait([&names] { return names.done; });
        // The callback writes to locals of this function. Cancelling the operation keeps a late
        // answer from writing to them after the return.
        if (!names.done)
            pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    // No operation means the request couldn't be sent and the context holds the error; an
    // operation that isn't done means no answer came in time.
    if (!names.done)
        return bail(failureText(QStringLiteral("read the sound server's devices"), m_context, op != nullptr));

    DeviceInfo deviceInfo;
    Waiter deviceWait{m_loop, &deviceInfo};
    QString recordFrom;
    if (m_kind == Kind::Microphone) {
        if (names.defaultSource.isEmpty())
            return bail(QStringLiteral("No microphone input"));
        const QByteArray name = names.defaultSource.toUtf8();
        op = pa_context_get_source_info_by_name(
            m_context, name.constData(),
            [](pa_context *, const pa_source_info *info, int eol, void *userdata) {
                auto *w = static_cast<Waiter *>(userdata);
                auto *d = static_cast<DeviceInfo *>(w->target);
                // For an existing microphone the first call has eol 0 and sets `found`, the second
                // has eol 1 and sets `done`. An error gives a negative eol and also ends the wait.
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
            return bail(QStringLiteral("No default output device"));
        const QByteArray name = names.defaultSink.toUtf8();
        op = pa_context_get_sink_info_by_name(
            m_context, name.constData(),
            [](pa_context *, const pa_sink_info *info, int eol, void *userdata) {
                auto *w = static_cast<Waiter *>(userdata);
                auto *d = static_cast<DeviceInfo *>(w->target);
                if (info && eol == 0) {
                    d->found = true;
                    d->sampleFormat = info->sample_spec;
                    // A sink's monitor is the source that carries what the sink plays; its name is
                    // what gets recorded.
                    d->monitor = QString::fromUtf8(info->monitor_source_name ? info->monitor_source_name : "");
                } else {
                    d->done = true;
                }
                pa_threaded_mainloop_signal(w->loop, 0);
            },
            &deviceWait);
    }
    if (op) {
        wait([&deviceInfo] { return deviceInfo.done; });
        if (!deviceInfo.done)
            pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    // The device may have been read completely before the cancel came, so the checks below
    // wouldn't notice it.
    if (m_cancelled)
        return Outcome::Cancelled;
    if (m_kind == Kind::Microphone) {
        if (!deviceInfo.found || deviceInfo.sampleFormat.rate == 0 || deviceInfo.sampleFormat.channels == 0)
            return bail(QStringLiteral("No microphone input"));
    } else {
        if (!deviceInfo.found)
            return bail(QStringLiteral("No default output device"));
        if (deviceInfo.monitor.isEmpty())
            return bail(QStringLiteral("No output device monitor"));
        recordFrom = deviceInfo.monitor;
    }

    // Record as floats at the device's rate; call audio mixed to one channel.
    pa_sample_spec sampleFormat;
    sampleFormat.format = PA_SAMPLE_FLOAT32LE;
    // A microphone with rate 0 was turned away above, so 48000 is used only for an output that
    // states no rate. An output at 44100 Hz stereo is recorded as 44100 Hz mono, a stereo
    // microphone at 48000 Hz as it is.
    sampleFormat.rate = deviceInfo.sampleFormat.rate > 0 ? deviceInfo.sampleFormat.rate : 48000;
    sampleFormat.channels = m_kind == Kind::SystemAudio
                                ? 1
                                : (deviceInfo.sampleFormat.channels > 0 ? deviceInfo.sampleFormat.channels : 1);
    // Must be set before the stream connects: deliver() labels the buffers with it.
    sourceFormat = AudioFormat{double(sampleFormat.rate), int(sampleFormat.channels), AudioFormat::Sample::Float32};
    device = recordFrom;

    pa_proplist *streamProps = pulse::clientProperties(m_kind == Kind::Microphone ? "phone" : nullptr);
    m_stream = pa_stream_new_with_proplist(
        m_context, m_kind == Kind::Microphone ? "Doduvadiv microphone" : "Doduvadiv call audio", &sampleFormat,
        nullptr, streamProps);
    pa_proplist_free(streamProps);
    if (!m_stream)
        return bail(failureText(QStringLiteral("start capture"), m_context, false));

    pa_stream_set_state_callback(
        m_stream,
        [](pa_stream *s, void *userdata) {
            auto *self = static_cast<Session *>(userdata);
            const pa_stream_state_t st = pa_stream_get_state(s);
            if (self->running && (st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED))
                self->fail(failureText(QStringLiteral("keep capturing"), self->m_context, false));
            pa_threaded_mainloop_signal(self->m_loop, 0);
        },
        this);
    pa_stream_set_read_callback(
        m_stream,
        [](pa_stream *s, size_t, void *userdata) {
            auto *self = static_cast<Session *>(userdata);
            while (pa_stream_readable_size(s) > 0) {
                const void *data = nullptr;
                size_t bytes = 0;
                if (pa_stream_peek(s, &data, &bytes) < 0)
                    return;
                // An empty buffer must not be dropped. Bytes without data are a hole in the
                // recording: nothing is delivered, but it has to be dropped or the loop would meet
                // it again forever.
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
    // In bytes, so it depends on the channels: a mono float frame takes 4, a stereo one 8. The
    // fields set to -1 leave the choice to the server; with PA_STREAM_ADJUST_LATENCY it fits the
    // source's latency to this size.
    attr.fragsize = uint32_t(framesPerBuffer * pa_frame_size(&sampleFormat));
    const QByteArray device8 = recordFrom.toUtf8();
    if (pa_stream_connect_record(m_stream, device8.constData(), &attr, PA_STREAM_ADJUST_LATENCY) < 0)
        return bail(failureText(QStringLiteral("start capture"), m_context, false));
    pa_stream *stream = m_stream;
    auto streamSettled = [stream] {
        const pa_stream_state_t s = pa_stream_get_state(stream);
        return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    };
    wait(streamSettled);
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return bail(m_kind == Kind::Microphone
                        ? QStringLiteral("No microphone input")
                        : failureText(QStringLiteral("start capture"), m_context, !streamSettled()));
    // The stream can become ready just as a cancel comes. The lock is held from here to the
    // return, so a later cancel() waits and then sets `running` back to false.
    if (m_cancelled)
        return Outcome::Cancelled;
    running = true;
    return Outcome::Running;
}

// Kept apart from PulseCapture so that a start resuming after its capture is gone still has
// something valid to check. The format and device stay after a stop, until another start succeeds.
struct PulseCapture::Shared {
    std::shared_ptr<Session> session; // the running one
    std::shared_ptr<Session> pending; // the one a start is opening
    quint64 generation = 0;           // stop and a newer start make a pending start give up
    AudioFormat sourceFormat;
    QString device;

    void stop() {
        ++generation;
        // Only cancelled: its worker may still be inside open(). The start that owns it closes it
        // when it resumes.
        if (pending)
            pending->cancel();
        pending.reset();
        if (session)
            session->close();
        session.reset();
    }
};

PulseCapture::PulseCapture(Kind kind, AudioFormat target, std::unique_ptr<AudioFormatConverter> converter)
    : m_kind(kind), m_target(target), m_givenConverter(std::move(converter)), m_shared(std::make_shared<Shared>()) {}

PulseCapture::~PulseCapture() { stop(); }

// False while a start is still opening, and false after a failure, even though the failed session
// is kept until the next stop or start.
bool PulseCapture::isRunning() const { return m_shared->session && m_shared->session->running.load(); }

QString PulseCapture::deviceName() const { return m_shared->device; }

AudioFormat PulseCapture::sourceFormat() const { return m_shared->sourceFormat; }

void PulseCapture::stop() { m_shared->stop(); }

QCoro::Task<void> PulseCapture::start() {
    stop();
    std::shared_ptr<Shared> shared = m_shared;
    // Read after stop() has raised it, so it is this start's own number. If a first start holds 1
    // and a second raises it to 2, the first resumes, sees 1 against 2 and gives up.
    const quint64 generation = shared->generation;
    // A fresh converter per start: a new stream may have a new format.
    auto converter = m_givenConverter ? std::move(m_givenConverter) : std::make_unique<SampleRateConverter>(m_target);
    // The handlers are copied here: ones set later apply from the next start.
    auto session = std::make_shared<Session>(m_kind, m_target, std::move(converter), m_onBuffer, m_onError);
    shared->pending = session;
    // Only `shared` and `session` are used once the worker is done: the capture may be gone by then.
    // (A named future: GCC 12 mishandles a temporary one that is already finished.)
    QFuture<Session::Outcome> opening = QtConcurrent::run(startPool(), [session] { return session->open(); });
    const Session::Outcome outcome = co_await opening;
    // The number matters even when opening succeeded, since a stop can come between the worker's
    // end and this line. `pending` is left alone, as it may belong to a newer start by now.
    if (generation != shared->generation || outcome == Session::Outcome::Cancelled) {
        session->close();
        throw CancelledError();
    }
    shared->pending.reset();
    if (outcome == Session::Outcome::Failed) {
        session->close();
        throw CaptureFailure(session->failure);
    }
    shared->session = session;
    shared->sourceFormat = session->sourceFormat;
    shared->device = session->device;
}

// Finds out by really opening the default microphone, so it can take as long as a start. The probe
// has no buffer handler, so what it records is discarded and its target format has no effect.
QCoro::Task<bool> PulseCapture::requestAccess() {
    PulseCapture probe(Kind::Microphone, AudioFormat{16000, 1, AudioFormat::Sample::Int16});
    try {
        co_await probe.start();
    } catch (const Error &) {
        co_return false;
    }
    probe.stop();
    co_return true;
}

} // namespace doduvadiv
