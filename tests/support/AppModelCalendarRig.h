#pragma once

#include "model/calendar/AppModelCalendar.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace doduvadiv::test {

// The app model's calendar part as its tests build it: the hosted calendar's
// connector connected, an event log and the connector read's cache in a fresh
// folder, the meetings, tasks and user profile held here. A test fills the
// rest of services() (its calendar, clock and runner) and hands it to make().
struct AppModelCalendarRig {
    std::shared_ptr<EventLog> log;
    QString cachePath;
    std::vector<MeetingRecord> meetings;
    std::vector<WorkItem> tasks;
    UserProfile profile;
    int profileSaves = 0;
    std::unique_ptr<AppModelCalendar> cal;

    // Starts over in a new folder of `env` named `name`.
    void reset(TestEnv &env, const QString &name) {
        cal.reset();
        const QString dir = env.path(name);
        QDir().mkpath(dir);
        log = std::make_shared<EventLog>(dir);
        cachePath = dir + QStringLiteral("/google-calendar.json");
        meetings.clear();
        tasks.clear();
        profile = UserProfile();
        profileSaves = 0;
    }

    AppModelCalendar::Services services() {
        AppModelCalendar::Services s;
        s.log = log;
        s.cachePath = cachePath;
        s.demo = [] { return false; };
        s.isConfigured = [] { return true; };
        s.sources = [] {
            MCPSource source;
            source.name = QStringLiteral("claude.ai Google Calendar");
            source.status = MCPSource::Status::Connected;
            source.enabled = true;
            return QList<MCPSource>{source};
        };
        s.meetings = [this]() -> const std::vector<MeetingRecord> & { return meetings; };
        s.tasks = [this]() -> const std::vector<WorkItem> & { return tasks; };
        s.profile = [this] { return profile; };
        s.setProfile = [this](const UserProfile &p) {
            profile = p;
            ++profileSaves;
        };
        return s;
    }

    AppModelCalendar &make(AppModelCalendar::Services s) {
        cal = std::make_unique<AppModelCalendar>(std::move(s));
        return *cal;
    }

    void refresh(bool force) {
        cal->refreshUpcoming(force);
        QCoro::waitFor(cal->refreshTask().wait());
    }

    QString logText() const {
        log->flush();
        QFile f(log->path());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace doduvadiv::test
