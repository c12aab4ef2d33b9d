#pragma once

#include "base/Notifier.h"
#include "telemetry/Updater.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

class RemoteLog;

// What there is to offer; `changed` only on a real change.
class AppUpdaterState : public QObject {
    Q_OBJECT
public:
    std::optional<QString> ready() const { return m_ready; }
    std::optional<QString> available() const { return m_available; }
    const std::function<void()> &installNow() const { return m_installNow; }

Q_SIGNALS:
    void changed();

private:
    friend class AppUpdater;
    void set(std::optional<QString> ready, std::optional<QString> available, std::function<void()> installNow);
    std::optional<QString> m_ready;
    std::optional<QString> m_available;
    std::function<void()> m_installNow;
};

// Keeps the user told of updates: checks 20 s after launch and then daily
// (installed copy only), keeps what was found in `state`, logs failures and
// announces a new version once with a local notification. Main thread.
class AppUpdater : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds firstCheck{20};
    static constexpr std::chrono::hours checkEvery{24};

    using State = AppUpdaterState;

    struct Context {
        bool installed = false;
        std::shared_ptr<Updater> controller;
        std::shared_ptr<Notifier> notifier;
        RemoteLog *remoteLog = nullptr;
    };

    explicit AppUpdater(Context context, QObject *parent = nullptr);

    // Schedules the checks; a copy that is not installed checks nothing.
    void start();
    State &state() { return m_state; }
    // What the timer runs: a background check unless one is under way (tests call it).
    void scheduledCheck();
    // The update source: a check the user starts runs on it.
    Updater &controller() { return *m_context.controller; }
    void setNotifier(std::shared_ptr<Notifier> notifier) { m_context.notifier = std::move(notifier); }

    // The notification's texts for a version, ready or available.
    static QString title(const QString &version, bool ready);
    static QString body(bool ready);

Q_SIGNALS:
    // A notification was posted (tests).
    void announced(const QString &version);

private:
    void onReady(const QString &version, std::function<void()> installNow);
    void onFailed(const std::exception_ptr &error);
    void onFound(const QString &version, bool showsItself);
    void announce(const QString &version);
    QCoro::Task<void> post(QString version, bool ready);

    Context m_context;
    State m_state;
    QTimer m_timer;
    bool m_started = false;
};

} // namespace doduvadiv
