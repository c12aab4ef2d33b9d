#pragma once

#include "audio/AudioProcessList.h"
#include "base/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

// Decides when a call starts and ends from which programs use the microphone
// and play sound, polled every 2 s: a meeting application on the microphone
// for 6 s starts a call; during a calendar meeting one that only plays sound
// for 12 s starts a listen-only call; 20 s without any ends it. After a
// manual stop detection pauses so the still-open application does not start
// the same call again at once. Lives on the main thread.
class MeetingDetector : public QObject {
    Q_OBJECT
public:
    static constexpr double pollInterval = 2.0;
    static constexpr double pauseLimit = 900.0;

    explicit MeetingDetector(std::shared_ptr<AudioProcessList> processes, std::shared_ptr<Clock> clock = nullptr,
                             QObject *parent = nullptr);

    std::function<void(const QString &)> onStart;
    std::function<void()> onEnd;
    std::function<std::optional<QString>()> scheduledMeeting;

    double startDelay = 6.0;
    double listenOnlyDelay = 12.0;
    double endDelay = 20.0;

    // Starts polling; a running timer is stopped first.
    void start();
    void stop();
    bool isRunning() const { return m_timer != nullptr; }
    // Tests poll faster; the delays above stay as set.
    void setPollInterval(double seconds) { m_interval = seconds; }

    // One tick of the state machine.
    void poll();
    void pauseUntilMicReleased();

    std::optional<QString> activeApp() const { return m_activeApp; }
    bool listenOnly() const { return m_listenOnly; }
    std::optional<QDateTime> candidateSince() const { return m_candidateSince; }
    std::optional<QDateTime> silentSince() const { return m_silentSince; }
    std::optional<QDateTime> pausedSince() const { return m_pausedSince; }
    std::optional<QString> pausedMeeting() const { return m_pausedMeeting; }

    // Our own process never counts, even when its name matches a row.
    void setOwnPid(qint64 pid) { m_ownPid = pid; }

    std::optional<QString> meetingAppUsingMicrophone();
    std::optional<QString> meetingAppPlayingAudio();

private:
    std::optional<QString> meetingApp(AudioProcessList::Direction direction);
    QDateTime now() const;
    static double secondsBetween(const QDateTime &from, const QDateTime &to) {
        return double(from.msecsTo(to)) / 1000.0;
    }

    std::shared_ptr<AudioProcessList> m_processes;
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
