#pragma once

#include "telemetry/ErrorKind.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace doduvadiv {

class Analytics;
class AppUpdater;
class UsageCount;

// Where product analytics, the remote diagnostics log and usage counting go.
// The app hands its models one sink (`Telemetry`); tests record the calls.
// Every call returns at once and never fails; whether anything leaves the
// machine (the user's consent) is the sink's business. Called on the main
// thread unless an implementation says more.
class TelemetrySink {
public:
    enum class Level { Debug, Info, Warning, Error };

    virtual ~TelemetrySink() = default;

    // Starts product analytics (it checks its own conditions).
    virtual void start() {}
    // One analytics event ("app_launched", "meeting_started") with its properties.
    virtual void event(const QString &name, const QVariantMap &properties) = 0;
    // A failure of an area ("listening_start", "audio_capture", "recap"), with
    // the kind of error when there was one; never its text.
    virtual void error(const QString &area, const std::optional<ErrorKind> &kind) = 0;
    // The answer to a permission request ("microphone").
    virtual void permission(const QString &name, bool granted) = 0;
    // One diagnostics record. May be called from any thread.
    virtual void log(Level level, const QString &message, const QVariantMap &attributes) = 0;
    // Sends what is queued, waiting at most `limit`; called when the app quits.
    virtual void flush(std::chrono::milliseconds limit) { (void)limit; }

    // Usage counting at a model's start: the one-time launch count (whether
    // setup was already complete), then, with setup complete, the weekly ping.
    virtual void countFirstLaunch(bool existing) { (void)existing; }
    virtual void pingIfDue(const QDateTime &now) { (void)now; }

    // The parts the settings' switches and the update controls work on; none
    // in a sink without them.
    virtual Analytics *analytics() { return nullptr; }
    virtual UsageCount *usageCount() { return nullptr; }
    virtual AppUpdater *updater() { return nullptr; }
};

// The sink of a build without telemetry: drops everything.
class NoTelemetry : public TelemetrySink {
public:
    void event(const QString &, const QVariantMap &) override {}
    void error(const QString &, const std::optional<ErrorKind> &) override {}
    void permission(const QString &, bool) override {}
    void log(Level, const QString &, const QVariantMap &) override {}
};

} // namespace doduvadiv
