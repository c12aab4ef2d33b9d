/*
 * Runs sync passes one at a time, each in up to four stages: syncNow() prepares a pass on the
 * background pool, finish() commits its files on the main thread, a second pool task saves the
 * state, and conclude() sets the status and emits passFinished. `m_syncing` stays true from the
 * first stage to the last and keeps a second pass from starting. A pass prepared while a meeting
 * went live waits in `m_held` until liveChanged() sends it through finish() again.
 */
#include "model/sync/SyncController.h"

#include "model/kit/Counted.h"
#include "base/EventLog.h"
#include "base/ThreadPools.h"
#include "model/settings/AppSettings.h"
#include "sync/CloudSync.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv {

// What one pass hands from stage to stage. prepare() leaves either `pass` or `failure`; `report`
// is filled in by the commit, so conclude() may read it only when `failure` is absent.
struct SyncController::Outcome {
    std::shared_ptr<CloudSync::Pass> pass;
    std::optional<CloudSync::Failure> failure;
    std::optional<CloudSync::Report> report;
};

namespace {
bool isFailureText(const QString &text) {
    return text.startsWith(QStringLiteral("Couldn't sync: ")) || text.startsWith(QStringLiteral("Paused: ")) ||
           text == SyncController::unavailableText();
}
} // namespace

QString SyncController::unavailableText() {
    return tr("The sync folder isn't available on this computer. Choose it in Settings › Sync.");
}

// `settings` and `neighbours` are raw pointers used without a null check, so both must be set and
// outlive the passes; only the clock has a fallback.
SyncController::SyncController(Config config, QObject *parent) : QObject(parent), m_config(std::move(config)) {
    if (!m_config.clock)
        m_config.clock = Clock::shared();
    connect(m_config.settings, &AppSettings::iCloudSyncAssigned, this, &SyncController::iCloudSyncAssigned);
}

SyncController::~SyncController() = default;

void SyncController::setStatus(std::optional<QString> status) {
    if (status == m_status)
        return;
    m_status = std::move(status);
    Q_EMIT changed();
}

void SyncController::setSyncing(bool syncing) {
    if (syncing == m_syncing)
        return;
    m_syncing = syncing;
    Q_EMIT changed();
}

void SyncController::syncNow() {
    if (m_retired || !m_config.settings->iCloudSync() || m_config.neighbours->meetingIsLive() || m_syncing)
        return;
    // Returns before `m_syncing` is set, so this path emits no passFinished and syncBeforeQuit()
    // has nothing to wait for.
    if (!CloudSync::isAvailable()) {
        setStatus(unavailableText());
        return;
    }
    setSyncing(true);
    CloudSync engine(m_config.folder, CloudSync::defaultFolder(m_config.workspace), CloudSync::iCloudDrive());
    const QDateTime now = m_config.clock->now();
    auto *watcher = new QFutureWatcher<std::shared_ptr<Outcome>>(this);
    // Connected before setFuture(), so a task that ends quickly can't finish unnoticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        finish(watcher->result());
    });
    // The task works on copies of the engine and the time and doesn't touch the controller. A
    // Failure is carried back as a value for the main thread to report.
    watcher->setFuture(QtConcurrent::run(&ThreadPools::background(), [engine, now]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->pass = engine.prepare(now);
        } catch (const CloudSync::Failure &failure) {
            outcome->failure = failure;
        }
        return outcome;
    }));
}

void SyncController::finish(std::shared_ptr<Outcome> outcome) {
    // A failed pass has no files to commit, so it is reported even during a meeting; a retired one
    // isn't held either.
    if (!outcome->failure && !m_retired && m_config.neighbours->meetingIsLive()) {
        // Local files change only between meetings: held until it stops.
        m_held = std::move(outcome);
        return;
    }
    if (!outcome->failure) {
        try {
            if (!m_retired)
                m_config.neighbours->settleSaves();
            outcome->report = CloudSync::commitFiles(*outcome->pass);
            // In the same turn as the renames, so no store saves what it held over them.
            if (outcome->report->changedHere() && !m_retired)
                m_config.neighbours->reloadFromDisk();
        } catch (const CloudSync::Failure &failure) {
            outcome->failure = failure;
        }
    }
    // No state is saved for a failed pass.
    if (outcome->failure) {
        outcome->pass.reset();
        conclude(*outcome);
        return;
    }
    // The state file is written on the pool; the pass counts as running until
    // it is, so the next one reads it and a quit waits for it.
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, outcome] {
        watcher->deleteLater();
        conclude(*outcome);
    });
    watcher->setFuture(QtConcurrent::run(&ThreadPools::background(),
                                         [pass = std::move(outcome->pass)] { CloudSync::saveState(*pass); }));
}

void SyncController::conclude(const Outcome &outcome) {
    const std::optional<CloudSync::Failure> &failure = outcome.failure;
    const std::optional<CloudSync::Report> &report = outcome.report;
    if (failure) {
        if (failure->kind() == CloudSync::Failure::Kind::tooManyDeletions)
            setStatus(tr("Paused: %1 disappeared from the sync folder at once, so nothing was deleted on this "
                         "computer. Check the Doduvadiv folder in the sync folder.")
                          .arg(counted(failure->count(), u"file", u"files")));
        else
            setStatus(tr("Couldn't sync: %1").arg(failure->description()));
    } else {
        m_lastSynced = m_config.clock->now();
        logHeld(report->held);
        // The first match wins: new meetings, then held paths, then downloads. Three held paths
        // show the first reason "(and 2 more)". With none of these, an old status is cleared,
        // except that a non-failure text stays when this pass changed local files.
        if (report->newMeetings() >= 1)
            setStatus(tr("Brought in %1 from the sync folder.").arg(counted(report->newMeetings(), u"meeting", u"meetings")));
        else if (!report->held.empty())
            setStatus(report->held.size() == 1
                          ? tr("Couldn't sync: %1").arg(report->held.front().reason)
                          : tr("Couldn't sync: %1 (and %2 more)").arg(report->held.front().reason).arg(report->held.size() - 1));
        else if (report->waiting >= 1)
            setStatus(tr("Downloading %1 from the sync folder…").arg(counted(report->waiting, u"file", u"files")));
        else if (m_status && (!report->changedHere() || isFailureText(*m_status)))
            setStatus(std::nullopt);
        // Sent even if the status is the same, because `m_lastSynced` has moved.
        Q_EMIT changed();
    }
    setSyncing(false);
    Q_EMIT passFinished();
}

void SyncController::logHeld(const std::vector<HeldPaths::Held> &held) {
    // Each once while it lasts, not on every pass.
    QSet<QString> now;
    for (const HeldPaths::Held &h : held) {
        now.insert(h.reason);
        if (!m_loggedHeld.contains(h.reason))
            EventLog::writeShared(QStringLiteral("Couldn't sync: ") + h.reason);
    }
    // Replaced, not added to: after a pass with reasons A and B, one with B and C logs only C, and
    // A is logged again if it returns later.
    m_loggedHeld = std::move(now);
}

void SyncController::liveChanged() {
    // `m_held` is emptied before finish() runs, so a nested call can't commit the same pass twice.
    if (m_held && !m_config.neighbours->meetingIsLive())
        finish(std::exchange(m_held, nullptr));
    Q_EMIT changed(); // "Sync Now" follows the live meeting
}

void SyncController::iCloudSyncAssigned(bool on) {
    if (on)
        syncNow();
    else
        setStatus(std::nullopt);
}

void SyncController::startSync() {
    // Calling this again replaces the timer instead of adding a second one.
    delete m_timer.data();
    m_timer = new QTimer(this);
    m_timer->setInterval(m_config.interval);
    connect(m_timer, &QTimer::timeout, this, &SyncController::syncNow);
    m_timer->start();
    QTimer::singleShot(m_config.firstRun, this, &SyncController::syncNow);
}

void SyncController::retire() {
    m_retired = true;
    // The one-shot first run isn't cancelled here; `m_retired` makes its syncNow() return at once.
    delete m_timer.data();
}

void SyncController::syncBeforeQuit() {
    if (!m_syncing)
        syncNow();
    // Still false when syncNow() declined to start, and then quitting doesn't wait.
    if (m_syncing) {
        // A nested event loop, because the watchers' finished signals must be delivered on this
        // thread for the pass to move on.
        QEventLoop wait;
        connect(this, &SyncController::passFinished, &wait, &QEventLoop::quit);
        QTimer::singleShot(m_config.quitWait, &wait, &QEventLoop::quit);
        // A pass held for a meeting that has stopped by now commits here.
        if (m_held)
            liveChanged();
        // Checked again because liveChanged() can conclude a failed commit directly, and a quit()
        // sent before exec() would be lost.
        if (m_syncing)
            wait.exec();
    }
}

} // namespace doduvadiv
