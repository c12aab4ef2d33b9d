#include "audio/MeetingDetector.h"

#include "audio/MeetingApps.h"

#include <QCoreApplication>

namespace doduvadiv {

MeetingDetector::MeetingDetector(std::shared_ptr<AudioProcessList> processes, std::shared_ptr<Clock> clock,
                                 QObject *parent)
    : QObject(parent), m_processes(std::move(processes)), m_clock(std::move(clock)),
      m_ownPid(QCoreApplication::applicationPid()) {}

QDateTime MeetingDetector::now() const { return (m_clock ? m_clock : Clock::shared())->now(); }

void MeetingDetector::start() {
    stop();
    auto *timer = new QTimer(this);
    timer->setInterval(int(m_interval * 1000.0));
    // The timer is a child: once the detector is gone no tick can reach it.
    connect(timer, &QTimer::timeout, this, &MeetingDetector::poll);
    timer->start();
    m_timer = timer;
}

void MeetingDetector::stop() {
    if (m_timer) {
        m_timer->stop();
        delete m_timer.data();
    }
    m_timer = nullptr;
}

std::optional<QString> MeetingDetector::meetingApp(AudioProcessList::Direction direction) {
    if (!m_processes)
        return std::nullopt;
    for (const AudioProcess &process : m_processes->running(direction)) {
        if (m_ownPid != 0 && process.pid == m_ownPid)
            continue;
        if (auto name = MeetingApps::displayName(process))
            return name;
    }
    return std::nullopt;
}

std::optional<QString> MeetingDetector::meetingAppUsingMicrophone() {
    return meetingApp(AudioProcessList::Direction::Input);
}

std::optional<QString> MeetingDetector::meetingAppPlayingAudio() {
    return meetingApp(AudioProcessList::Direction::Output);
}

void MeetingDetector::poll() {
    const QDateTime t = now();

    std::optional<QString> app;
    std::optional<QString> title;
    const std::optional<QString> mic = meetingAppUsingMicrophone();
    if (mic) {
        app = mic;
    } else if (scheduledMeeting) {
        title = scheduledMeeting();
        if (title)
            app = meetingAppPlayingAudio();
    }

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
            if (onEnd)
                onEnd();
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
    if (onStart)
        onStart(*app);
}

void MeetingDetector::pauseUntilMicReleased() {
    m_activeApp.reset();
    m_candidateSince.reset();
    m_silentSince.reset();
    m_pausedSince = now();
    m_pausedMeeting = scheduledMeeting ? scheduledMeeting() : std::nullopt;
}

} // namespace doduvadiv
