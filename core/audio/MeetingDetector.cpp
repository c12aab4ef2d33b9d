#include "audio/MeetingDetector.h"

#include "audio/MeetingApps.h"

#include <QCoreApplication>

namespace doduvadiv {

MeetingDetector::MeetingDetector(std::shared_ptr<AudioProcessList> processes, std::shared_ptr<Clock> clock,
                                 QObject *parent)
    : QObject(parent), m_processes(std::move(processes)), m_clock(std::move(clock)),
      m_ownPid(QCoreApplication::applicationPid()) {}

QDateTime MeetingDetector::now() const { return (m_clock ? m_clock : Clock::shared())->now(); }

namespace {
// Takes everything by value: the detector may be gone when the read comes back.
QCoro::Task<std::optional<QString>> findMeetingApp(std::shared_ptr<AudioProcessList> processes,
                                                   AudioProcessList::Direction direction, qint64 ownPid) {
    if (!processes)
        co_return std::nullopt;
    const std::vector<AudioProcess> running = co_await processes->running(direction);
    for (const AudioProcess &process : running) {
        if (ownPid != 0 && process.pid == ownPid)
            continue;
        if (auto name = MeetingApps::displayName(process))
            co_return name;
    }
    co_return std::nullopt;
}
} // namespace

void MeetingDetector::start() {
    stop();
    auto *timer = new QTimer(this);
    timer->setInterval(int(m_interval * 1000.0));
    // The timer is a child: once the detector is gone no tick can reach it.
    connect(timer, &QTimer::timeout, this, &MeetingDetector::poll);
    timer->start();
    m_timer = timer;
    if (m_processes) {
        QPointer<MeetingDetector> self(this);
        m_processes->watchChanges([self] {
            if (self)
                self->soundChanged();
        });
    }
}

void MeetingDetector::stop() {
    if (m_timer) {
        m_timer->stop();
        delete m_timer.data();
        if (m_processes)
            m_processes->watchChanges({});
    }
    m_timer = nullptr;
    ++m_generation;
}

void MeetingDetector::soundChanged() {
    if (!m_timer)
        return;
    if (m_polling) {
        m_changedWhilePolling = true; // that read may have been made before the change
        return;
    }
    if (m_timer->isActive())
        return; // the next tick reads it
    m_timer->start();
    poll();
}

bool MeetingDetector::needsTicks() const {
    if (!m_processes || !m_processes->isWatching())
        return true;
    // Times run (a candidate, a silence, a pause), or a calendar meeting may
    // begin while a meeting application plays sound.
    return m_activeApp || m_candidateSince || m_silentSince || m_pausedSince || m_playingWithoutMeeting;
}

QCoro::Task<std::optional<QString>> MeetingDetector::meetingApp(AudioProcessList::Direction direction) {
    return findMeetingApp(m_processes, direction, m_ownPid);
}

QCoro::Task<std::optional<QString>> MeetingDetector::meetingAppUsingMicrophone() {
    return meetingApp(AudioProcessList::Direction::Input);
}

QCoro::Task<std::optional<QString>> MeetingDetector::meetingAppPlayingAudio() {
    return meetingApp(AudioProcessList::Direction::Output);
}

void MeetingDetector::poll() {
    if (m_polling)
        return; // the sound system has not answered the last tick yet
    m_polling = true;
    // Runs to its first wait right here; the rest comes back on this thread.
    runPoll();
}

QCoro::Task<void> MeetingDetector::runPoll() {
    QPointer<MeetingDetector> self(this);
    const quint64 generation = m_generation;
    const QDateTime t = now();

    std::optional<QString> app;
    std::optional<QString> title;
    const std::optional<QString> mic = co_await meetingAppUsingMicrophone();
    if (!self)
        co_return;
    bool playingWithoutMeeting = false;
    if (!mic && m_scheduledMeeting && generation == m_generation) {
        title = m_scheduledMeeting();
        if (title) {
            app = co_await meetingAppPlayingAudio();
            if (!self)
                co_return;
        } else if (m_processes && m_processes->isWatching()) {
            // Only to know whether ticks may pause: the read decides nothing.
            playingWithoutMeeting = (co_await meetingAppPlayingAudio()).has_value();
            if (!self)
                co_return;
        }
    } else {
        app = mic;
    }
    m_polling = false;
    if (generation != m_generation)
        co_return; // stopped or restarted while the sound system was read
    m_playingWithoutMeeting = playingWithoutMeeting;
    decide(t, mic, app, title);
    if (m_timer) {
        if (needsTicks() || m_changedWhilePolling) {
            if (!m_timer->isActive())
                m_timer->start();
        } else
            m_timer->stop();
        m_changedWhilePolling = false;
    }
    Q_EMIT polled();
}

void MeetingDetector::decide(const QDateTime &t, const std::optional<QString> &mic, const std::optional<QString> &app,
                             const std::optional<QString> &title) {
    if (m_pausedSince) {
        bool endPause = false;
        if (!app) {
            endPause = true;
        } else if (!mic && title && m_pausedMeeting && *title == *m_pausedMeeting) {
            return; // the same calendar meeting is still going on
        } else if (secondsBetween(*m_pausedSince, t) <= pauseLimit) {
            return;
        } else {
            endPause = true;
        }
        if (endPause) {
            m_pausedSince.reset();
            m_pausedMeeting.reset();
        }
    }

    if (!app) {
        m_candidateSince.reset();
        if (!m_activeApp)
            return;
        if (!m_silentSince)
            m_silentSince = t;
        if (secondsBetween(*m_silentSince, t) >= endDelay) {
            m_activeApp.reset();
            m_silentSince.reset();
            Q_EMIT callEnded();
        }
        return;
    }

    m_silentSince.reset();
    if (m_activeApp)
        return;
    if (!m_candidateSince)
        m_candidateSince = t;
    const double threshold = mic ? startDelay : listenOnlyDelay;
    if (secondsBetween(*m_candidateSince, t) < threshold)
        return;
    m_activeApp = *app;
    m_listenOnly = !mic;
    m_candidateSince.reset();
    Q_EMIT callStarted(*app);
}

void MeetingDetector::pauseUntilMicReleased() {
    m_activeApp.reset();
    m_candidateSince.reset();
    m_silentSince.reset();
    m_pausedSince = now();
    m_pausedMeeting = m_scheduledMeeting ? m_scheduledMeeting() : std::nullopt;
}

} // namespace doduvadiv
