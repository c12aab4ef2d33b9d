#pragma once

#include "model/settings/AppSettings.h"
#include "model/calendar/AppModelCalendar.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"
#include "model/sources/SourcesAndServers.h"

#include "base/Settings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace doduvadiv::test {

// The app model's calendar part as its tests build it, on real neighbours in a
// fresh folder: an event log, the connector read's cache, the meetings, tasks
// and user profile; a language model set up (the coding-assistant tool,
// checked) and the hosted calendar's connector connected. The background
// runner is `runner` when set, else what the settings build. A test fills the
// rest of neighbours() (its calendar, clock and zone) and hands it to make().
struct AppModelCalendarRig {
    // Records whether the calendar may be read, as the telemetry hears it.
    struct Permissions : NoTelemetry {
        QList<std::pair<QString, bool>> asked;
        void permission(const QString &kind, bool granted) override { asked.append({kind, granted}); }
    };

    QString folder;
    std::shared_ptr<EventLog> log;
    QString cachePath;
    std::shared_ptr<Permissions> telemetry;
    LLMRunnerPtr runner;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ProviderSettings> providers;
    std::unique_ptr<SourcesAndServers> servers;
    std::unique_ptr<Runners> runners;
    std::unique_ptr<MeetingList> meetings;
    std::unique_ptr<WorkspaceData> data;
    std::unique_ptr<AppModelCalendar> cal;

    // Starts over in a new folder of `env` named `name`.
    void reset(TestEnv &env, const QString &name) {
        cal.reset();
        folder = env.path(name);
        QDir().mkpath(folder);
        log = std::make_shared<EventLog>(folder);
        cachePath = folder + QStringLiteral("/google-calendar.json");
        telemetry = std::make_shared<Permissions>();
        runner.reset();
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("claudeCode"));
        Settings::setValue(QStringLiteral("claudeCodeReady"), true);
        settings = std::make_unique<AppSettings>();
        providers = std::make_unique<ProviderSettings>(env.keychain(), log, telemetry);
        servers = std::make_unique<SourcesAndServers>(
            folder, env.keychain(), log, [](const QUrl &) { return false; }, [] {});
        MCPSource source;
        source.name = QStringLiteral("claude.ai Google Calendar");
        source.status = MCPSource::Status::Connected;
        source.enabled = true;
        servers->setSources({source});
        runners = std::make_unique<Runners>(Runners::Neighbours{
            .providers = providers.get(),
            .settings = settings.get(),
            .servers = servers.get(),
            .telemetry = telemetry,
            .appLanguage = QStringLiteral("en"),
            .processes = ProcessRunner(folder),
            .override = [this](Purpose) { return runner; },
        });
        meetings = std::make_unique<MeetingList>(folder + QStringLiteral("/meetings"));
        data = std::make_unique<WorkspaceData>(folder);
    }

    AppModelCalendar::Neighbours neighbours() {
        return AppModelCalendar::Neighbours{.workspace = {.log = log, .clock = {}, .settings = settings.get(), .providers = providers.get(), .runners = runners.get(), .servers = servers.get(), .meetings = meetings.get(), .data = data.get(), .telemetry = telemetry}, .calendar = {}, .cachePath = cachePath};
    }

    AppModelCalendar &make(AppModelCalendar::Neighbours n) {
        cal = std::make_unique<AppModelCalendar>(std::move(n));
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
