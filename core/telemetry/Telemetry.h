#pragma once

#include "base/BundleInfo.h"
#include "records/Keychain.h"
#include "telemetry/Analytics.h"
#include "telemetry/AppUpdater.h"
#include "telemetry/TelemetrySink.h"
#include "telemetry/UsageCount.h"

#include <memory>

namespace doduvadiv {

class RemoteLog;

// The application's telemetry: product analytics, the remote diagnostics
// log and usage counting behind the sink every model is given. One per
// process, built by the app root; tests build their own with the copy's
// facts (installed, demo, bundle) given. Main thread; `log` from any thread.
class Telemetry : public TelemetrySink {
public:
    struct Context {
        BundleInfo bundle;
        bool installed = false;
        bool demo = false;
        QString version;
        QString appLanguage;
        // The settings file's folder: analytics keeps its distinct id beside it.
        QString settingsFolder;
        Keychain keychain{std::nullopt};
        // The process's remote log (RemoteLog::shared() in the app).
        RemoteLog *remoteLog = nullptr;
        std::chrono::milliseconds interval = std::chrono::seconds(10);
        // Where updates are looked for; none: no updater.
        std::shared_ptr<Updater> updateSource;
    };

    explicit Telemetry(Context context);
    ~Telemetry() override;

    // The system as telemetry names it: "<product type> <product version>".
    static QString osVersion();

    void start() override;
    void event(const QString &name, const QVariantMap &properties) override;
    void error(const QString &area, const std::optional<ErrorKind> &kind) override;
    void permission(const QString &name, bool granted) override;
    void log(Level level, const QString &message, const QVariantMap &attributes) override;
    // The analytics client's batch and the remote log's, within one limit.
    void flush(std::chrono::milliseconds limit) override;
    void countFirstLaunch(bool existing) override;
    void pingIfDue(const QDateTime &now) override;

    Analytics *analytics() override { return &m_analytics; }
    UsageCount *usageCount() override { return m_usage.get(); }
    AppUpdater *updater() override { return m_updater.get(); }

private:
    Context m_context;
    Analytics m_analytics;
    std::unique_ptr<UsageCount> m_usage;
    std::unique_ptr<AppUpdater> m_updater;
};

} // namespace doduvadiv
