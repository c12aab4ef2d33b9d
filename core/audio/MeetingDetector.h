#pragma once

#include "audio/AudioProcessList.h"
#include "base/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

// Decides when a call starts and ends from which programs use the microphone
// and play sound, polled every 2 s: a meeting application on the microphone
// for 6 s starts a call; during a calendar meeting one that only plays sound
// for 12 s starts a listen-only call; 20 s without any ends it. After a
// manual stop detection pauses so the still-open application does not start
// the same call again at once. Lives on the main thread and tells of calls
// with signals. The sound system is read off this thread: a tick that waits
// for it does not hold up the event loop, and a tick is skipped while the
// previous one still waits. Where the sound system tells of its changes, the
// ticks pause while no meeting application runs audio and nothing is under
// way, and the next change reads again at once: ticking then could change
// nothing, and an idle program should not wake.
class MeetingDetector : public QObject {
    Q_OBJECT
public:
    static constexpr double pollInterval = 2.0;
    static constexpr double pauseLimit = 900.0;

    explicit MeetingDetector(std::shared_ptr<AudioProcessList> processes, std::shared_ptr<Clock> clock = nullptr,
                             QObject *parent = nullptr);

    // Title of the calendar meeting in progress, or nothing; without it no
    // listen-only call starts.
    void setScheduledMeeting(std::function<std::optional<QString>()> scheduledMeeting) {
        m_scheduledMeeting = std::move(scheduledMeeting);
    }

    double startDelay = 6.0;
    double listenOnlyDelay = 12.0;
    double endDelay = 20.0;

    // Starts polling; a running timer is stopped first.
    void start();
    // Stops polling; a tick still waiting for the sound system changes nothing.
    void stop();
    bool isRunning() const { return m_timer != nullptr; }
    // Running and ticking; false while the ticks pause for want of anything to watch.
    bool isTicking() const { return m_timer && m_timer->isActive(); }
    // Tests poll faster; the delays above stay as set.
    void setPollInterval(double seconds) { m_interval = seconds; }

    // One tick of the state machine: reads the sound system, then decides.
    // Does nothing while the previous tick still waits for its read.
    void poll();
    bool isPolling() const { return m_polling; }
    void pauseUntilMicReleased();

    std::optional<QString> activeApp() const { return m_activeApp; }
    bool listenOnly() const { return m_listenOnly; }
    std::optional<QDateTime> candidateSince() const { return m_candidateSince; }
    std::optional<QDateTime> silentSince() const { return m_silentSince; }
    std::optional<QDateTime> pausedSince() const { return m_pausedSince; }
    std::optional<QString> pausedMeeting() const { return m_pausedMeeting; }

    // Our own process never counts, even when its name matches a row.
    void setOwnPid(qint64 pid) { m_ownPid = pid; }

    QCoro::Task<std::optional<QString>> meetingAppUsingMicrophone();
    QCoro::Task<std::optional<QString>> meetingAppPlayingAudio();

Q_SIGNALS:
    // A meeting application's call started; the display name of the application.
    void callStarted(const QString &app);
    // The detected call ended (not after pauseUntilMicReleased).
    void callEnded();
    // A tick finished deciding (tests wait for it).
    void polled();

private:
    QCoro::Task<void> runPoll();
    // The sound system told of a change (main thread).
    void soundChanged();
    // After a tick: whether the next one could change anything without a change notice.
    bool needsTicks() const;
    QCoro::Task<std::optional<QString>> meetingApp(AudioProcessList::Direction direction);
    void decide(const QDateTime &t, const std::optional<QString> &mic, const std::optional<QString> &app,
                const std::optional<QString> &title);
    QDateTime now() const;
    static double secondsBetween(const QDateTime &from, const QDateTime &to) {
        return double(from.msecsTo(to)) / 1000.0;
    }

    std::shared_ptr<AudioProcessList> m_processes;
    std::function<std::optional<QString>()> m_scheduledMeeting;
    bool m_polling = false;
    bool m_changedWhilePolling = false;
    bool m_playingWithoutMeeting = false; // a meeting application plays sound, no calendar meeting yet
    quint64 m_generation = 0; // start and stop drop ticks still waiting
    std::shared_ptr<Clock> m_clock;
    double m_interval = pollInterval;
    qint64 m_ownPid = 0;

    std::optional<QString> m_activeApp;
    bool m_listenOnly = false;
    std::optional<QDateTime> m_candidateSince;
    std::optional<QDateTime> m_silentSince;
    QPointer<QTimer> m_timer;
    std::optional<QDateTime> m_pausedSince;
    std::optional<QString> m_pausedMeeting;
};

} // namespace doduvadiv
