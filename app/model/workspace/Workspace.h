#pragma once

#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/Notifier.h"
#include "records/Keychain.h"
#include "telemetry/TelemetrySink.h"

#include <QString>
#include <memory>
#include <optional>

namespace doduvadiv {

class AppSettings;
class MeetingList;
class ProviderSettings;
class Runners;
class SourcesAndServers;
class WorkspaceData;
class WorkspaceMemory;

// The services of one local workspace every feature reads: its folder and
// keyring, the diary and clock, the settings and the provider's runners,
// the meetings and lists, the learned memory, the sources and servers, and
// how it was started. Built once by the app model and handed to each feature
// as one neighbour; the objects it points at outlive every feature.
struct Workspace {
    QString folder{};
    Keychain keychain = Keychain(std::nullopt);
    std::shared_ptr<EventLog> log{};
    std::shared_ptr<Clock> clock{};
    AppSettings *settings = nullptr;
    ProviderSettings *providers = nullptr;
    const Runners *runners = nullptr;
    SourcesAndServers *servers = nullptr;
    MeetingList *meetings = nullptr;
    WorkspaceData *data = nullptr;
    WorkspaceMemory *memory = nullptr;
    std::shared_ptr<TelemetrySink> telemetry{};
    std::shared_ptr<Notifier> notifier{};
    bool demo = false;
    std::optional<QString> demoScene{};

    // A file of the workspace's folder by name.
    QString file(const QString &name) const { return folder + QLatin1Char('/') + name; }
};

} // namespace doduvadiv
