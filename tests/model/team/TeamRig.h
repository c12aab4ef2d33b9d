#pragma once

#include "model/settings/AppSettings.h"
#include "model/settings/ProviderSettings.h"
#include "model/workspace/AccountSession.h"
#include "model/workspace/ActiveTeam.h"

#include "base/Async.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "support/FakeAccountServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTest>
#include <memory>

namespace doduvadiv::test {

// The team features' common neighbours: a private data root, settings and
// keyring, the loopback account server, a manual clock, and the account
// session signed in as the server's "me".
struct TeamRig {
    TestEnv env; // first: settings and keyring are private to it
    FakeAccountServer server;
    bool folderMade = QDir().mkpath(env.root()); // the log makes no folders
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>(env.root());
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    AppSettings settings;
    ProviderSettings providers{env.keychain(), log, std::make_shared<NoTelemetry>()};
    std::unique_ptr<AccountSession> account;

    explicit TeamRig(bool signedIn = true) {
        if (signedIn) {
            env.keychain().set(server.token(), AccountSession::tokenAccount());
            AccountSession(AccountSession::Neighbours{.workspace = {.keychain = env.keychain(), .log = log, .settings = &settings, .providers = &providers, .demo = false, .demoScene = std::nullopt}})
                .writeAccount(AccountClient::Account{.email = "me@team.test", .name = "Me"});
        }
        account = std::make_unique<AccountSession>(AccountSession::Neighbours{.workspace = {.keychain = env.keychain(), .log = log, .settings = &settings, .providers = &providers, .demo = false, .demoScene = std::nullopt}});
    }
    QString events() {
        log->flush();
        return QString::fromUtf8(env.readFile("events.log"));
    }
    qsizetype requestsTo(const QString &path) const {
        qsizetype n = 0;
        for (const AccountRequest &r : server.requests())
            n += r.segments.join('/') == path ? 1 : 0;
        return n;
    }
};

// The team the features work on, fixed by the test.
struct FixedTeam : ActiveTeam {
    std::optional<QString> id;
    QString name;
    std::optional<QString> activeTeamID() const override { return id; }
    QString activeTeamName() const override { return name; }
};

} // namespace doduvadiv::test
