/*
 * Joins analytics, the remote log, usage counting and the optional updater behind one sink. The
 * constructor hands each part its share of the context, and most calls then pass straight to the
 * part concerned. `log` and `flush` do more: one translates levels and tolerates a missing remote
 * log, the other makes two senders share one time limit.
 */
#include "telemetry/Telemetry.h"

#include "telemetry/RemoteLog.h"

#include <QDeadlineTimer>
#include <QSysInfo>

namespace doduvadiv {

QString Telemetry::osVersion() { return QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion(); }

// The parts are built from `m_context`, not from the moved-from parameter. This relies on
// `m_context` being declared before them in the class, since members are initialised in that
// order.
Telemetry::Telemetry(Context context)
    : m_context(std::move(context)),
      m_analytics({.bundle = m_context.bundle,
                   .installed = m_context.installed,
                   .demo = m_context.demo,
                   .appLanguage = m_context.appLanguage,
                   .version = m_context.version,
                   .osVersion = osVersion(),
                   .folder = m_context.settingsFolder,
                   .remoteLog = m_context.remoteLog,
                   .interval = m_context.interval}),
      m_usage(std::make_unique<UsageCount>(UsageCount::Context{.bundle = m_context.bundle,
                                                               .installed = m_context.installed,
                                                               .demo = m_context.demo,
                                                               .version = m_context.version,
                                                               .appLanguage = m_context.appLanguage,
                                                               .os = osVersion(),
                                                               .keychain = m_context.keychain})) {
    // Without a source `m_updater` stays null, and `updater()` returns null to its callers.
    if (m_context.updateSource)
        m_updater = std::make_unique<AppUpdater>(AppUpdater::Context{.installed = m_context.installed,
                                                                     .controller = m_context.updateSource,
                                                                     .notifier = nullptr,
                                                                     .remoteLog = m_context.remoteLog});
}

Telemetry::~Telemetry() = default;

void Telemetry::start() { m_analytics.start(); }

void Telemetry::event(const QString &name, const QVariantMap &properties) { m_analytics.track(name, properties); }

void Telemetry::error(const QString &area, const std::optional<ErrorKind> &kind) { m_analytics.error(area, kind); }

void Telemetry::permission(const QString &name, bool granted) { m_analytics.permission(name, granted); }

void Telemetry::log(Level level, const QString &message, const QVariantMap &attributes) {
    if (!m_context.remoteLog)
        return;
    // The two enums share names but not numbers: Warning is 2 in the sink and Warn is 13 in the
    // remote log, so a cast would give a wrong severity.
    RemoteLog::Level remote = RemoteLog::Level::Info;
    switch (level) {
    case Level::Debug:
        remote = RemoteLog::Level::Debug;
        break;
    case Level::Info:
        remote = RemoteLog::Level::Info;
        break;
    case Level::Warning:
        remote = RemoteLog::Level::Warn;
        break;
    case Level::Error:
        remote = RemoteLog::Level::Error;
        break;
    }
    m_context.remoteLog->log(remote, message, attributes);
}

void Telemetry::flush(std::chrono::milliseconds limit) {
    // One deadline covers both waits. With a limit of 2,000 ms and 1,500 ms spent on analytics,
    // the remote log gets the remaining 500; once the time is up, its semaphore is only tried, not
    // waited for.
    const QDeadlineTimer deadline(limit);
    // Both sends are begun before either is waited for, so they run side by side.
    std::shared_ptr<QSemaphore> analytics = m_analytics.client().beginFlush();
    std::shared_ptr<QSemaphore> remote = m_context.remoteLog ? m_context.remoteLog->beginFlush() : nullptr;
    analytics->tryAcquire(1, int(deadline.remainingTime()));
    if (remote)
        remote->tryAcquire(1, int(deadline.remainingTime()));
}

void Telemetry::countFirstLaunch(bool existing) { m_usage->countFirstLaunch(existing); }

void Telemetry::pingIfDue(const QDateTime &now) { m_usage->pingIfDue(now); }

} // namespace doduvadiv
