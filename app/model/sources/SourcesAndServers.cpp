#include "model/sources/SourcesAndServers.h"

#include "model/Observable.h"

#include "base/Error.h"
#include "llm/ClaudeCLI.h"
#include "mcp/MCPDiscovery.h"
#include "mcp/MCPOAuth.h"
#include "mcp/MCPSecrets.h"

#include <QCoreApplication>
#include <QPointer>

namespace doduvadiv {

SourcesAndServers::SourcesAndServers(const QString &folder, Keychain keychain, std::shared_ptr<EventLog> log,
                                     std::function<bool(const QUrl &)> openURL, std::function<void()> activate,
                                     QObject *parent)
    : QObject(parent), m_log(std::move(log)), m_openURL(std::move(openURL)), m_activate(std::move(activate)),
      m_catalog{ClaudeCLI::defaultExecutable(), QStringLiteral("haiku"), folder + QStringLiteral("/sources.json"),
                ProcessRunner(folder)},
      m_store{folder + QStringLiteral("/mcp-servers.json"), std::move(keychain)} {}

void SourcesAndServers::log(const QString &text) const { m_log->write(text); }

QList<MCPServer> SourcesAndServers::usableServers() const {
    QList<MCPServer> usable;
    for (const MCPServer &server : m_servers)
        if (server.isUsable())
            usable.append(server);
    return usable;
}

void SourcesAndServers::load() {
    setSources(m_catalog.load());
    setMCPServers(m_store.load());
}

void SourcesAndServers::setSources(QList<MCPSource> sources) {
    assignObservable(this, m_sources, std::move(sources), &SourcesAndServers::sourcesChanged);
}

void SourcesAndServers::setMCPServers(QList<MCPServer> servers) {
    assignObservable(this, m_servers, std::move(servers), &SourcesAndServers::mcpServersChanged);
}

void SourcesAndServers::setRefreshingSources(bool on) {
    assignObservable(this, m_refreshingSources, on, &SourcesAndServers::refreshingSourcesChanged);
}

void SourcesAndServers::setScanningServers(bool on) {
    assignObservable(this, m_scanningServers, on, &SourcesAndServers::scanningServersChanged);
}

void SourcesAndServers::setSource(const QString &name, bool enabled) {
    const auto found = std::find_if(m_sources.cbegin(), m_sources.cend(),
                                     [&](const MCPSource &source) { return source.name == name; });
    if (found == m_sources.cend())
        return;
    QList<MCPSource> sources = m_sources;
    MCPSource &source = sources[found - m_sources.cbegin()];
    source.enabled = enabled;
    const bool needsTools = enabled && source.status == MCPSource::Status::Connected && source.tools.isEmpty();
    const MCPSource changed = source;
    setSources(sources);
    m_catalog.save(m_sources);
    if (!needsTools)
        return;
    auto lookUp = [](QPointer<SourcesAndServers> self, SourceCatalog catalog, MCPSource source) -> QCoro::Task<void> {
        QStringList tools;
        try {
            auto discovering = catalog.discoverTools(source);
            tools = co_await std::move(discovering);
        } catch (const std::exception &e) {
            if (self)
                self->log(QStringLiteral("source tools of ") + source.name + QStringLiteral(" failed: ") + describe(e));
            co_return;
        }
        if (!self || tools.isEmpty())
            co_return;
        // The list may have changed meanwhile: the source is looked up again by name.
        QList<MCPSource> now = self->m_sources;
        for (MCPSource &s : now)
            if (s.name == source.name) {
                s.tools = tools;
                self->setSources(now);
                self->m_catalog.save(self->m_sources);
                break;
            }
    };
    lookUp(this, m_catalog, changed);
}

void SourcesAndServers::refreshSources() {
    if (m_refreshingSources)
        return;
    setRefreshingSources(true);
    assignObservable(this, m_sourcesError, std::optional<QString>(), &SourcesAndServers::sourcesErrorChanged);
    auto run = [](QPointer<SourcesAndServers> self, SourceCatalog catalog,
                  QList<MCPSource> previous) -> QCoro::Task<void> {
        std::optional<QList<MCPSource>> fresh;
        std::optional<QString> failure;
        try {
            auto refreshing = catalog.refresh(previous);
            fresh = co_await std::move(refreshing);
        } catch (const std::exception &e) {
            failure = describe(e);
        }
        if (!self)
            co_return;
        if (fresh) {
            self->setSources(*fresh);
            qsizetype enabled = 0;
            for (const MCPSource &source : *fresh)
                enabled += source.enabled ? 1 : 0;
            self->log(QStringLiteral("sources refreshed: %1 enabled").arg(enabled));
        } else {
            assignObservable(self.data(), self->m_sourcesError, failure, &SourcesAndServers::sourcesErrorChanged);
        }
        self->setRefreshingSources(false);
    };
    auto task = run(QPointer<SourcesAndServers>(this), m_catalog, m_sources);
    Q_UNUSED(task);
}

void SourcesAndServers::scanServers() {
    if (m_scanningServers)
        return;
    setScanningServers(true);
    QSet<QString> known;
    for (const MCPServer &server : m_servers)
        known.insert(server.fingerprint());
    setMCPServers(MCPDiscovery::merge(MCPDiscovery::scan(), m_servers));
    qsizetype added = 0;
    for (const MCPServer &server : m_servers)
        added += known.contains(server.fingerprint()) ? 0 : 1;
    m_store.save(m_servers);
    auto run = [](QPointer<SourcesAndServers> self, qsizetype added) -> QCoro::Task<void> {
        auto checking = self->checkServers(self->m_servers);
        co_await std::move(checking);
        if (!self)
            co_return;
        self->setScanningServers(false);
        self->log(QStringLiteral("servers scanned: %1 new, %2 in use of %3")
                      .arg(added)
                      .arg(self->usableServers().size())
                      .arg(self->m_servers.size()));
    };
    auto task = run(QPointer<SourcesAndServers>(this), added);
    Q_UNUSED(task);
}

QCoro::Task<void> SourcesAndServers::checkServers(QList<MCPServer> servers) {
    QPointer<SourcesAndServers> self(this);
    const std::shared_ptr<MCPPool> checks = MCPPool::shared();
    struct Outcome {
        QString id;
        MCPPool::CheckResult result;
    };
    auto checkOne = [](std::shared_ptr<MCPPool> checks, MCPServer server, Keychain keychain) -> QCoro::Task<Outcome> {
        auto checking = checks->check(server, keychain);
        MCPPool::CheckResult result = co_await std::move(checking);
        co_return Outcome{server.id, std::move(result)};
    };
    // Every check starts before the first is awaited, so they run at the same time.
    std::vector<QCoro::Task<Outcome>> running;
    for (const MCPServer &server : servers)
        if (server.enabled)
            running.push_back(checkOne(checks, server, keychain()));
    for (QCoro::Task<Outcome> &task : running) {
        const Outcome outcome = co_await std::move(task);
        if (!self)
            co_return;
        // The user may have removed the server while it was checked.
        modifyObservable(
            self.data(), self->m_servers,
            [&](QList<MCPServer> &list) {
                for (MCPServer &server : list)
                    if (server.id == outcome.id) {
                        server.status = outcome.result.status;
                        server.statusDetail = outcome.result.detail;
                        if (outcome.result.status == MCPServer::Status::Connected)
                            server.tools = outcome.result.tools;
                        break;
                    }
            },
            &SourcesAndServers::mcpServersChanged);
    }
    if (!self)
        co_return;
    setMCPServers(MCPDiscovery::collapse(m_servers));
    m_store.save(m_servers);
}

QCoro::Task<std::optional<QString>> SourcesAndServers::signIn(std::shared_ptr<MCPServer> server) {
    if (server->transport.kind != MCPServer::Transport::Kind::URL)
        co_return onlyURLServers;
    QPointer<SourcesAndServers> self(this);
    const CancelToken cancel;
    auto refused = std::make_shared<bool>(false);
    auto openURL = m_openURL;
    MCPOAuth::OpenAction open = [self, openURL, cancel, refused](const QUrl &page) {
        // The page's address comes from the server's metadata: only a safe one reaches the browser.
        if (!MCPOAuth::secure(page.toString())) {
            *refused = true;
            if (self)
                self->log(QStringLiteral("error: sign-in page not opened: ") + page.scheme() +
                          QStringLiteral(" address"));
            cancel.cancel();
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [openURL, page] { openURL(page); },
            Qt::QueuedConnection);
    };
    OAuthTokens tokens;
    try {
        auto signingIn = MCPOAuth::signIn(server->transport.url, std::nullopt, std::nullopt, open, cancel);
        tokens = co_await std::move(signingIn);
    } catch (const std::exception &e) {
        co_return *refused ? unsafeSignInPage : describe(e);
    }
    // Nobody is left to keep the tokens and switch the server over.
    if (!self)
        co_return signInInterrupted;
    // A sign-in whose tokens cannot be kept has not succeeded.
    if (!MCPSecrets::setOAuth(keychain(), tokens, server->id))
        co_return QStringLiteral("Couldn't store the sign-in in the keyring.");
    server->auth = MCPServer::Auth::oauth();
    m_activate();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SourcesAndServers::finishConnect(MCPServer server) {
    QPointer<SourcesAndServers> self(this);
    server.enabled = true;
    const std::shared_ptr<MCPPool> connections = MCPPool::shared();
    // A new token or address takes effect only on a fresh connection.
    auto resetting = connections->reset(server.id);
    co_await std::move(resetting);
    auto checking = connections->check(server, keychain());
    const MCPPool::CheckResult result = co_await std::move(checking);
    const QString status = MCPServer::statusText(result.status);
    if (!self)
        co_return result.status == MCPServer::Status::Connected ? std::nullopt : std::optional<QString>(status);
    server.status = result.status;
    server.statusDetail = result.detail;
    server.tools = result.tools;
    QList<MCPServer> servers = m_servers;
    const auto at = std::find_if(servers.begin(), servers.end(), [&](const MCPServer &s) { return s.id == server.id; });
    if (at != servers.end())
        *at = server;
    else
        servers.append(server);
    setMCPServers(std::move(servers));
    m_store.save(m_servers);
    log((QStringLiteral("connected %1: %2 ").arg(server.name, status) + result.detail.value_or(QString())).trimmed());
    if (result.status == MCPServer::Status::Connected)
        co_return std::nullopt;
    if (result.detail)
        co_return *result.detail;
    co_return QStringLiteral("Couldn't connect (%1)").arg(status);
}

} // namespace doduvadiv
