#pragma once

#include <QString>
#include <QVariantMap>

#include <chrono>

namespace doduvadiv {

// Where product analytics and the remote diagnostics log go. The app hands
// its model one sink; tests record the calls. Every call returns at once and
// never fails; whether anything leaves the machine (the user's consent) is the
// sink's business. Called on the main thread unless an implementation says more.
class TelemetrySink {
public:
    enum class Level { Debug, Info, Warning, Error };

    virtual ~TelemetrySink() = default;

    // Starts product analytics when the user has opted in.
    virtual void start() {}
    // One analytics event ("app_launched", "meeting_started") with its properties.
    virtual void event(const QString &name, const QVariantMap &properties) = 0;
    // Counts a failure of an area ("listening_start", "audio_capture", "recap").
    virtual void error(const QString &area, const QString &description) = 0;
    // The answer to a permission request ("microphone").
    virtual void permission(const QString &name, bool granted) = 0;
    // One diagnostics record. May be called from any thread.
    virtual void log(Level level, const QString &message, const QVariantMap &attributes) = 0;
    // Sends what is queued, waiting at most `limit`; called when the app quits.
    virtual void flush(std::chrono::milliseconds limit) { (void)limit; }
};

// The sink of a build without telemetry: drops everything.
class NoTelemetry : public TelemetrySink {
public:
    void event(const QString &, const QVariantMap &) override {}
    void error(const QString &, const QString &) override {}
    void permission(const QString &, bool) override {}
    void log(Level, const QString &, const QVariantMap &) override {}
};

} // namespace doduvadiv
