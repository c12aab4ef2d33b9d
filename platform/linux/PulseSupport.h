#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>

namespace doduvadiv::pulse {

// Properties our own audio clients carry, so the sound server's lists name us.
inline pa_proplist *clientProperties(const char *role = nullptr) {
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Doduvadiv");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "doduvadiv");
    if (role)
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, role);
    return props;
}

inline QString errorText(int code) {
    return QStringLiteral("PulseAudio: ") + QString::fromUtf8(pa_strerror(code));
}

inline QString contextError(pa_context *context) {
    return errorText(context ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED);
}

inline QString property(const pa_proplist *props, const char *key) {
    const char *v = props ? pa_proplist_gets(props, key) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

// Runs a plain main loop until the predicate holds or the time is up.
inline bool iterateUntil(pa_mainloop *loop, const std::function<bool()> &done, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        if (pa_mainloop_prepare(loop, int(left.count())) < 0)
            return false;
        if (pa_mainloop_poll(loop) < 0)
            return false;
        if (pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

// Waits on a threaded main loop (its lock held) until the predicate holds or
// the time is up. Callbacks that change the predicate signal the loop.
inline bool waitUntil(pa_threaded_mainloop *loop, const std::function<bool()> &done, std::chrono::milliseconds limit) {
    if (done())
        return true;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
    struct timeval tv;
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, pa_usec_t(limit.count()) * PA_USEC_PER_MSEC);
    bool expired = false;
    struct Wake {
        pa_threaded_mainloop *loop;
        bool *expired;
    } wake{loop, &expired};
    pa_time_event *timer = api->time_new(
        api, &tv,
        [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata) {
            auto *w = static_cast<Wake *>(userdata);
            *w->expired = true;
            pa_threaded_mainloop_signal(w->loop, 0);
        },
        &wake);
    while (!done() && !expired)
        pa_threaded_mainloop_wait(loop);
    api->time_free(timer);
    return done();
}

} // namespace doduvadiv::pulse
