#pragma once

#include "base/Clock.h"
#include "sync/HeldPaths.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

namespace doduvadiv {

class AppSettings;

// Runs folder-sync passes for one local workspace and turns their outcome
// into the status line of the sync settings. Main thread. A pass's scanning,
// hashing and shared-folder writes run on the thread pool; its local changes
// are committed back here in one turn together with the stores' reload, and
// not while a meeting is live.
class SyncController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString syncStatus READ syncStatus NOTIFY changed)
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)
public:
    // What the controller needs of the rest of the model.
    class Neighbours {
    public:
        virtual ~Neighbours() = default;
        virtual bool meetingIsLive() const = 0; // the live meeting's isActive
        // Returns once every save the stores have queued has landed, so the
        // commit sees it as a change instead of the save landing over a pulled file.
        virtual void settleSaves() = 0;
        virtual void reloadFromDisk() = 0;
    };
    struct Config {
        QString folder;                      // the workspace's data folder
        std::optional<QString> workspace;    // absent: the first workspace
        AppSettings *settings = nullptr;
        std::shared_ptr<Clock> clock;
        Neighbours *neighbours = nullptr;
        std::chrono::milliseconds interval{180'000};
        std::chrono::milliseconds firstRun{2'000};
        std::chrono::milliseconds quitWait{15'000};
    };

    SyncController(Config config, QObject *parent = nullptr);
    ~SyncController() override;

    // Nothing when there is nothing to say.
    QString syncStatus() const { return m_status.value_or(QString()); }
    bool hasStatus() const { return m_status.has_value(); }
    std::optional<QDateTime> lastSynced() const { return m_lastSynced; }
    bool syncing() const { return m_syncing; }
    QTimer *syncTimer() const { return m_timer; }
    QDateTime now() const { return m_config.clock->now(); }

    // One pass, unless sync is off, a meeting is live or a pass is running.
    void syncNow();
    // The 180-second schedule and the call 2 seconds from now.
    void startSync();
    // At quit: waits for a running pass, or runs one, at most `quitWait`.
    void syncBeforeQuit();
    // The model is going (another workspace opens): no more passes start; a
    // running one still commits its files but reloads nothing.
    void retire();

    // Sent on by the model.
    void applicationBecameActive() { syncNow(); }
    // On: a pass; off: the status cleared.
    void iCloudSyncAssigned(bool on);
    void liveChanged();

    static QString unavailableText();

Q_SIGNALS:
    void changed();
    void passFinished();

private:
    struct Outcome;
    void finish(std::shared_ptr<Outcome> outcome);
    void conclude(const Outcome &outcome);
    void commitHeld();
    void setStatus(std::optional<QString> status);
    void setSyncing(bool syncing);
    void logHeld(const std::vector<HeldPaths::Held> &held);

    Config m_config;
    std::optional<QString> m_status;
    std::optional<QDateTime> m_lastSynced;
    bool m_syncing = false;
    QPointer<QTimer> m_timer;
    std::shared_ptr<Outcome> m_held; // prepared while a meeting went live
    bool m_retired = false;
    QSet<QString> m_loggedHeld; // held-path lines already in the event log
};

} // namespace doduvadiv
