/*
 * Turns the update source's signals into the offered state, log records and local notifications. A
 * single-shot timer drives the background checks, whose results arrive through the same handlers
 * as those of a check the user starts. The handlers for a found or downloaded version update the
 * state first and announce afterwards, because the notification's wording is chosen from the
 * state. Posting is a coroutine that may outlast this object.
 */
#include "telemetry/AppUpdater.h"

#include "telemetry/ErrorKind.h"
#include "telemetry/RemoteLog.h"

#include <QPointer>

namespace doduvadiv {

void AppUpdaterState::set(std::optional<QString> ready, std::optional<QString> available,
                            std::function<void()> installNow) {
    // Two std::function objects can't be compared, so only the callback's presence counts: a new
    // callback for the same version is stored without a signal.
    const bool same = ready == m_ready && available == m_available && bool(installNow) == bool(m_installNow);
    m_ready = std::move(ready);
    m_available = std::move(available);
    m_installNow = std::move(installNow);
    if (!same)
        Q_EMIT changed();
}

AppUpdater::AppUpdater(Context context, QObject *parent) : QObject(parent), m_context(std::move(context)) {
    Updater *source = m_context.controller.get();
    connect(source, &Updater::readyToInstall, this, &AppUpdater::onReady);
    connect(source, &Updater::cycleFailed, this, &AppUpdater::onFailed);
    connect(source, &Updater::updateFound, this, &AppUpdater::onFound);
    // Clears only the merely found version; a downloaded one and its install callback stay.
    connect(source, &Updater::attentionGiven, this,
            [this] { m_state.set(m_state.m_ready, std::nullopt, m_state.m_installNow); });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AppUpdater::scheduledCheck);
}

void AppUpdater::start() {
    if (!m_context.installed || m_started)
        return;
    m_started = true;
    m_timer.start(firstCheck);
}

void AppUpdater::scheduledCheck() {
    // A check the user started is under way: this one is skipped.
    if (!m_context.controller->inProgress())
        m_context.controller->checkInBackground();
    // The timer fires once per start, so it is set again even after a skipped check, which is then
    // not made up for until 24 hours later.
    m_timer.start(checkEvery);
}

void AppUpdater::onReady(const QString &version, std::function<void()> installNow) {
    if (m_context.remoteLog)
        m_context.remoteLog->log(RemoteLog::Level::Info, QStringLiteral("update downloaded"),
                                 {{QStringLiteral("update.version"), version}});
    // Compared before set() overwrites the state: the same version reported again replaces the
    // callback but brings no second notification.
    const bool already = m_state.ready() == version;
    m_state.set(version, std::nullopt, std::move(installNow));
    if (!already)
        announce(version);
}

void AppUpdater::onFailed(const std::exception_ptr &error) {
    try {
        // Rethrowing recovers the type behind the pointer, which must not be null.
        std::rethrow_exception(error);
    } catch (const UpdateError &e) {
        // Being up to date arrives as an error too, but isn't a failure to log.
        if (e.code() == UpdateError::noUpdate)
            return;
        if (m_context.remoteLog)
            m_context.remoteLog->log(RemoteLog::Level::Warn, QStringLiteral("update failed"),
                                     RemoteLog::describe(ErrorKind{QStringLiteral("UpdateError"),
                                                                   QStringLiteral("doduvadiv"), e.code()}));
    } catch (const std::exception &e) {
        if (m_context.remoteLog)
            m_context.remoteLog->log(RemoteLog::Level::Warn, QStringLiteral("update failed"),
                                     RemoteLog::describe(ErrorKind::of(e)));
    } catch (...) {
    }
}

void AppUpdater::onFound(const QString &version, bool showsItself) {
    if (showsItself)
        return;
    // A ready update wins over one merely found.
    if (!m_state.ready() && m_state.available() != version) {
        // If 2.5 is found twice, this runs once; 2.6 after it replaces 2.5 and is announced anew.
        m_state.set(std::nullopt, version, m_state.installNow());
        announce(version);
    }
}

QString AppUpdater::title(const QString &version, bool ready) {
    return ready ? tr("Doduvadiv %1 is ready").arg(version) : tr("Doduvadiv %1 is available").arg(version);
}

QString AppUpdater::body(bool ready) {
    return ready ? tr("It installs when you quit Doduvadiv, or choose Restart to Update in the menu bar.")
                 : tr("Choose Check for Updates… in the tray menu.");
}

void AppUpdater::announce(const QString &version) {
    QCoro::connect(post(version, m_state.ready().has_value()), this, [] {});
}

QCoro::Task<void> AppUpdater::post(QString version, bool ready) {
    // Either await can resume after this object is gone, so self is checked after each. The
    // notifier has its own shared pointer, which also keeps it alive if setNotifier swaps in
    // another.
    QPointer<AppUpdater> self(this);
    std::shared_ptr<Notifier> notifier = m_context.notifier;
    if (!notifier)
        co_return;
    auto asking = notifier->authorize();
    const bool granted = co_await std::move(asking);
    if (!granted || !self)
        co_return;
    auto probing = notifier->available();
    const bool available = co_await std::move(probing);
    if (!available || !self)
        co_return;
    notifier->post(QStringLiteral("update-") + version, title(version, ready), body(ready),
                   {{QStringLiteral("update"), version}});
    Q_EMIT self->announced(version);
}

} // namespace doduvadiv
