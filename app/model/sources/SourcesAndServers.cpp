/*
 * Keeps the coding assistant's sources and the MCP servers, and runs the lookups, sign-ins and
 * checks that update them. Work that waits is a coroutine holding a QPointer to this object,
 * tested after the wait before members are used again. The connect paths meet in finishConnect(),
 * which opens a fresh connection, checks it, then lists and saves the server. Their result is
 * nullopt when there is nothing to report, otherwise a text for the user. m_removed remembers
 * removed ids, so work still running cannot bring a server back.
 */
#include "model/sources/SourcesAndServers.h"

#include "model/kit/Observable.h"

#include "base/Error.h"
#include "base/JSON.h"
#include "llm/ClaudeCLI.h"
#include "net/ToolLocator.h"
#include "mcp/BrandLogos.h"
#include "mcp/MCPDiscovery.h"
#include "mcp/MCPOAuth.h"
#include "mcp/MCPSecrets.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

namespace doduvadiv {

// Both lists stay empty until load(); the two files they come from sit side by side in `folder`.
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

// A source that is on and connected but lists no tools is left out; setSource() looks its tools up
// when it is switched on, and it counts once they arrive.
QList<MCPSource> SourcesAndServers::claudeConnectors() const {
    QList<MCPSource> out;
    for (const MCPSource &s : m_sources)
        if (s.enabled && s.status == MCPSource::Status::Connected && !s.tools.isEmpty())
            out.append(s);
    return out;
}

bool SourcesAndServers::claudeToolInstalled() { return ToolLocator::claude().find().has_value(); }

// Matches by logo key or by shown name: for an entry named "Foo", a source shown as "foo Cloud"
// matches, because both sides are lowercased and the entry's name only has to be a prefix. The
// first usable source in list order wins.
std::optional<MCPSource> SourcesAndServers::claudeConnector(const CatalogEntry &entry, bool useClaudeConnectors) const {
    if (!useClaudeConnectors || !claudeToolInstalled())
        return std::nullopt;
    const QString entryName = entry.name.toLower();
    for (const MCPSource &source : claudeConnectors())
        if (LogoKey::name(source.name) == entry.id || source.displayName().toLower().startsWith(entryName))
            return source;
    return std::nullopt;
}

// Marks a key busy for as long as the object lives. The connecting coroutines keep one as a local,
// so each way out of them, early returns included, takes the mark off.
SourcesAndServers::Connecting::Connecting(SourcesAndServers *owner, QString key)
    : m_owner(owner), m_key(std::move(key)) {
    if (m_owner)
        m_owner->setConnecting(m_key, true);
}

SourcesAndServers::Connecting::~Connecting() {
    if (m_owner)
        m_owner->setConnecting(m_key, false);
}

void SourcesAndServers::setConnecting(const QString &key, bool on) {
    // Counted: a second connect of the same key keeps it until both end.
    int &holders = m_connectingHolders[key];
    holders += on ? 1 : -1;
    // Two overlapping connects of one key count 1, 2, 1, 0: the id is added with a signal at the
    // first 1 and removed with a signal at 0, and the steps between are silent.
    if (holders > 0 && !m_connectingIDs.contains(key)) {
        m_connectingIDs.insert(key);
        Q_EMIT connectingIDsChanged();
    } else if (holders <= 0) {
        m_connectingHolders.remove(key);
        if (m_connectingIDs.remove(key))
            Q_EMIT connectingIDsChanged();
    }
}

// Reads the stored lists and starts no checks of its own.
void SourcesAndServers::load() {
    setSources(m_catalog.load());
    setMCPServers(m_store.load());
}

void SourcesAndServers::setSources(QList<MCPSource> sources) {
    assignObservable(this, m_sources, std::move(sources), &SourcesAndServers::sourcesChanged);
}

// An id that is back in the list no longer counts as removed, so a later finishConnect() for it is
// not dropped.
void SourcesAndServers::setMCPServers(QList<MCPServer> servers) {
    if (!m_removed.isEmpty())
        for (const MCPServer &server : servers)
            m_removed.remove(server.id);
    assignObservable(this, m_servers, std::move(servers), &SourcesAndServers::mcpServersChanged);
}

void SourcesAndServers::setRefreshingSources(bool on) {
    assignObservable(this, m_refreshingSources, on, &SourcesAndServers::refreshingSourcesChanged);
}

void SourcesAndServers::setScanningServers(bool on) {
    assignObservable(this, m_scanningServers, on, &SourcesAndServers::scanningServersChanged);
}

// Edits a copy, so m_sources changes only through setSources() and its signal. With several
// sources of one name the first is switched.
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
    // Everything the coroutine needs is a parameter, since the lambda object is gone by the time
    // it resumes. The returned task is dropped: QCoro tasks start at once and run on without their
    // handle.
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
        // An empty answer is not stored, so switching the source on again asks once more.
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

// Only one refresh runs at a time. On failure the old sources stay and the error text is set; the
// flag comes down last in both cases, so its listeners find the outcome in place.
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

// Lists what discovery found and saves it before the checks finish, so new servers show without
// waiting for them. The scanning flag stays up until the last check is done.
void SourcesAndServers::scanServers() {
    if (m_scanningServers)
        return;
    setScanningServers(true);
    // New servers are told by fingerprint, not by id: with fingerprints a and b known, a merged
    // list of a, b, c gives added = 1.
    QSet<QString> known;
    for (const MCPServer &server : m_servers)
        known.insert(server.fingerprint());
    setMCPServers(MCPDiscovery::merge(MCPDiscovery::scan(), m_servers));
    qsizetype added = 0;
    for (const MCPServer &server : m_servers)
        added += known.contains(server.fingerprint()) ? 0 : 1;
    m_store.save(m_servers);
    auto run = [](QPointer<SourcesAndServers> self, qsizetype added) -> QCoro::Task<void> {
        // No null test is needed before this call: the coroutine runs directly from scanServers()
        // up to its first wait.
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

// Changes the server in place and signals its id alone, and only when something differs. Returns
// false when the server left the list during its check.
bool SourcesAndServers::applyCheck(const QString &id, const MCPPool::CheckResult &result) {
    const auto at = std::find_if(m_servers.begin(), m_servers.end(), [&](const MCPServer &s) { return s.id == id; });
    if (at == m_servers.end())
        return false;
    MCPServer &server = *at;
    const MCPServer before = server;
    server.status = result.status;
    server.statusDetail = result.detail;
    // A server that is not connected keeps the tools it listed before.
    if (result.status == MCPServer::Status::Connected)
        server.tools = result.tools;
    if (!(server == before))
        Q_EMIT mcpServerChanged(id);
    return true;
}

// Takes the list by value because scanServers() passes m_servers, which applyCheck() changes while
// the checks run. The final collapse and save wait for every check.
QCoro::Task<void> SourcesAndServers::checkServers(QList<MCPServer> servers) {
    QPointer<SourcesAndServers> self(this);
    const std::shared_ptr<MCPPool> checks = MCPPool::shared();
    // Each check applies its own result when it finishes, so a fast server
    // shows its state without waiting for a slow one.
    auto checkOne = [](QPointer<SourcesAndServers> self, std::shared_ptr<MCPPool> checks, MCPServer server,
                       Keychain keychain) -> QCoro::Task<void> {
        auto checking = checks->check(server, keychain);
        const MCPPool::CheckResult result = co_await std::move(checking);
        if (self)
            self->applyCheck(server.id, result);
    };
    // Every check starts before the first is awaited, so they run at the same time.
    std::vector<QCoro::Task<void>> running;
    for (const MCPServer &server : servers) {
        // Nothing a switched-off command names runs until the user turns it on.
        if (!server.enabled && server.transport.kind == MCPServer::Transport::Kind::Stdio)
            continue;
        running.push_back(checkOne(self, checks, server, keychain()));
    }
    // Awaiting in list order costs nothing: all tasks are already running, and the loop ends when
    // the slowest one has.
    for (QCoro::Task<void> &task : running)
        co_await std::move(task);
    if (!self)
        co_return;
    // If nothing collapses, the list signal is still sent, since the checks themselves signal only
    // single servers; followers of the whole list learn here that the statuses have settled.
    QList<MCPServer> collapsed = MCPDiscovery::collapse(m_servers);
    if (collapsed == m_servers)
        Q_EMIT mcpServersChanged();
    else
        setMCPServers(std::move(collapsed));
    m_store.save(m_servers);
}

// The opener keeps its own copy of openURL, so it can run without this object. It shares `refused`
// with browserSignIn(), which picks its message by that flag when the cancelled sign-in throws.
MCPOAuth::OpenAction SourcesAndServers::browserOpener(QPointer<SourcesAndServers> self, CancelToken cancel,
                                                      std::shared_ptr<bool> refused) const {
    auto openURL = m_openURL;
    return [self, openURL, cancel, refused](const QUrl &page) {
        // The page's address comes from the server's metadata: only a safe one reaches the browser.
        if (!MCPOAuth::secure(page.toString())) {
            *refused = true;
            if (self)
                self->log(QStringLiteral("error: sign-in page not opened: ") + page.scheme() +
                          QStringLiteral(" address"));
            cancel.cancel();
            return;
        }
        // Queued on the application object, so the browser opens from that object's event loop,
        // whichever thread the opener is called on.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [openURL, page] { openURL(page); }, Qt::QueuedConnection);
    };
}

// Success only changes the shared server object, not the list; the caller has to follow with
// finishConnect() to list and save it.
QCoro::Task<std::optional<QString>> SourcesAndServers::signIn(std::shared_ptr<MCPServer> server) {
    if (server->transport.kind != MCPServer::Transport::Kind::URL)
        co_return onlyURLServers;
    auto signingIn = browserSignIn(server, server->transport.url, std::nullopt, std::nullopt);
    co_return co_await std::move(signingIn);
}

// Returns nullopt on success and also when the server was removed meanwhile, so nullopt does not
// prove that tokens were stored; finishConnect() tests m_removed again for that case.
QCoro::Task<std::optional<QString>> SourcesAndServers::browserSignIn(std::shared_ptr<MCPServer> server, QString url,
                                                                     std::optional<MCPOAuth::Client> client,
                                                                     std::optional<QStringList> scopes) {
    QPointer<SourcesAndServers> self(this);
    const CancelToken cancel;
    auto refused = std::make_shared<bool>(false);
    const MCPOAuth::OpenAction open = browserOpener(self, cancel, refused);
    OAuthTokens tokens;
    try {
        auto signingIn = MCPOAuth::signIn(url, std::move(client), std::move(scopes), open, cancel);
        tokens = co_await std::move(signingIn);
    } catch (const std::exception &e) {
        co_return *refused ? unsafeSignInPage : describe(e);
    }
    // Nobody is left to keep the tokens and switch the server over.
    if (!self)
        co_return signInInterrupted;
    // Removed meanwhile: its tokens would outlive it.
    if (m_removed.contains(server->id))
        co_return std::nullopt;
    // A sign-in whose tokens cannot be kept has not succeeded.
    if (!MCPSecrets::setOAuth(keychain(), tokens, server->id))
        co_return QStringLiteral("Couldn't store the sign-in in the keyring.");
    // Set only after the tokens are stored, so a failed store leaves the old auth in place. The
    // caller sees the change through the shared pointer.
    server->auth = MCPServer::Auth::oauth();
    // The browser had the focus.
    m_activate();
    co_return std::nullopt;
}

namespace {
MCPServer createdServer(QString name, MCPServer::Transport transport, QString origin) {
    MCPServer server;
    server.id = JSON::newUUID();
    server.name = std::move(name);
    server.transport = std::move(transport);
    server.auth = MCPServer::Auth::none();
    server.origins = {std::move(origin)};
    server.enabled = true;
    server.status = MCPServer::Status::Unknown;
    return server;
}

// Spaces and tabs; line ends are not blanks.
// After a successful sign-in, the server switched on, checked and stored.
QCoro::Task<std::optional<QString>> finishSignedIn(QPointer<SourcesAndServers> self, std::shared_ptr<MCPServer> server,
                                                   QCoro::Task<std::optional<QString>> signingIn) {
    if (std::optional<QString> failure = co_await std::move(signingIn))
        co_return failure;
    if (!self)
        co_return SourcesAndServers::signInInterrupted;
    // The server is copied only now, after the sign-in wrote its auth into the shared object; a
    // copy taken earlier would miss it.
    auto finishing = self->finishConnect(*server);
    co_return co_await std::move(finishing);
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimBlanks(const QString &text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// Runs of blanks count as one and empty words at the ends are dropped, so blanks alone give an
// empty list, which addCustomServer() tests for.
QStringList splitAtBlanks(const QString &text) {
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}
} // namespace

// Reconnects the server already listed for this entry, keeping its id, or builds a new one. A new
// one is not in m_servers while the sign-in runs; finishConnect() adds it.
QCoro::Task<std::optional<QString>> SourcesAndServers::connect(CatalogEntry entry,
                                                               std::optional<MCPOAuth::Client> client) {
    const Connecting holding(this, entry.id);
    auto server = std::make_shared<MCPServer>();
    const auto listed = std::find_if(m_servers.cbegin(), m_servers.cend(),
                                     [&](const MCPServer &s) { return s.catalogID == entry.id; });
    if (listed != m_servers.cend()) {
        *server = *listed;
    } else {
        *server = createdServer(entry.name, MCPServer::Transport::ofURL(entry.url), QStringLiteral("Catalog"));
        server->catalogID = entry.id;
    }
    const std::optional<QStringList> scopes =
        entry.scopes.isEmpty() ? std::nullopt : std::optional<QStringList>(entry.scopes);
    auto connecting = finishSignedIn(this, server, browserSignIn(server, entry.url, std::move(client), scopes));
    co_return co_await std::move(connecting);
}

QCoro::Task<std::optional<QString>> SourcesAndServers::signIn(QString serverID) {
    const auto listed =
        std::find_if(m_servers.cbegin(), m_servers.cend(), [&](const MCPServer &s) { return s.id == serverID; });
    if (listed == m_servers.cend())
        co_return std::nullopt;
    // The key is the id in upper case, so readers of the busy ids have to look for that form.
    const Connecting holding(this, serverID.toUpper());
    auto server = std::make_shared<MCPServer>(*listed);
    auto connecting = finishSignedIn(this, server, signIn(server));
    co_return co_await std::move(connecting);
}

// The server is listed only at the end, by finishConnect(), whether or not it connects. An empty
// address or a token the keyring refused returns before that and lists nothing.
QCoro::Task<std::optional<QString>> SourcesAndServers::addCustomServer(QString name, QString address, QString token) {
    QPointer<SourcesAndServers> self(this);
    const QString trimmed = trimBlanks(address);
    // Case-sensitive on purpose: "HTTP://…" is a command line.
    const bool isURL = trimmed.startsWith(QStringLiteral("http"));
    MCPServer::Transport transport = MCPServer::Transport::ofURL(trimmed);
    // For "npx -y tool" the words are npx, -y and tool: npx becomes the program and the rest its
    // arguments, and with no host and no given name the title is npx too.
    const QStringList words = splitAtBlanks(trimmed);
    if (!isURL) {
        if (words.isEmpty())
            co_return enterAddress;
        // An argument vector: nothing here ever goes through a shell.
        transport = MCPServer::Transport::ofStdio(words.first(), words.mid(1));
    }
    QString title = QStringLiteral("Server");
    if (const QUrl parsed(trimmed); parsed.isValid() && !parsed.host().isEmpty())
        title = parsed.host();
    else if (!words.isEmpty())
        title = words.first();
    if (!name.isEmpty())
        title = name;
    auto server = std::make_shared<MCPServer>(createdServer(title, transport, QStringLiteral("Custom")));
    if (!token.isEmpty()) {
        // Stored before the first check, which is given the keyring and not the token itself.
        if (!MCPSecrets::setToken(keychain(), token, server->id))
            co_return tokenNotKept;
        server->auth = MCPServer::Auth::token();
    }
    // This first check only decides whether to try a browser sign-in; its result is not kept, as
    // finishConnect() checks again after the auth may have changed.
    auto checking = MCPPool::shared()->check(*server, keychain());
    const MCPPool::CheckResult first = co_await std::move(checking);
    if (!self)
        co_return signInInterrupted;
    // A typed token rules the browser sign-in out, because signing in would replace the token
    // auth.
    if (first.status == MCPServer::Status::NeedsSignIn && isURL && token.isEmpty()) {
        auto asking = MCPOAuth::supportsSignIn(trimmed);
        const bool supported = co_await std::move(asking);
        if (!self)
            co_return signInInterrupted;
        if (supported) {
            // The user may give up; the server is listed either way.
            auto signingIn = signIn(server);
            co_await std::move(signingIn);
            if (!self)
                co_return signInInterrupted;
        }
    }
    auto finishing = finishConnect(*server);
    co_return co_await std::move(finishing);
}

// URL servers get no check here, as checkServers() covers them even while they are off.
void SourcesAndServers::setServer(const QString &id, bool enabled) {
    const auto at = std::find_if(m_servers.cbegin(), m_servers.cend(), [&](const MCPServer &s) { return s.id == id; });
    if (at == m_servers.cend())
        return;
    QList<MCPServer> servers = m_servers;
    MCPServer &server = servers[at - m_servers.cbegin()];
    server.enabled = enabled;
    const MCPServer changed = server;
    setMCPServers(std::move(servers));
    m_store.save(m_servers);
    // A command switched on was never started while it was off: it gets its
    // status now rather than at the next scan.
    if (enabled && changed.transport.kind == MCPServer::Transport::Kind::Stdio &&
        changed.status != MCPServer::Status::Connected) {
        auto task = checkServers({changed});
        Q_UNUSED(task);
    }
}

// m_removed keeps the id so that a sign-in or connect still running for it cannot put it back:
// browserSignIn() and finishConnect() test it after their waits. The insert can follow
// setMCPServers(), which only clears marks of ids in its new list.
void SourcesAndServers::removeServer(const QString &id) {
    // An external server's secrets live in another application's file and stay there.
    MCPSecrets::remove(keychain(), id);
    QList<MCPServer> servers = m_servers;
    servers.removeIf([&](const MCPServer &s) { return s.id == id; });
    setMCPServers(std::move(servers));
    m_removed.insert(id);
    m_store.save(m_servers);
    closeConnection(id);
}

// Not awaited, and the coroutine uses only its own parameters, so it can finish after this object
// is gone.
void SourcesAndServers::closeConnection(const QString &id) {
    auto closing = [](std::shared_ptr<MCPPool> pool, QString id) -> QCoro::Task<void> {
        auto resetting = pool->reset(id);
        co_await std::move(resetting);
    };
    auto task = closing(MCPPool::shared(), id);
    Q_UNUSED(task);
}

// The connect paths end here: the listed server is replaced, or a new one appended. Tokens and
// auth must be set before the call, since the check relies on them. A server whose check fails is
// listed and saved too, and the returned text says why: the check's detail if there is one,
// otherwise its status.
QCoro::Task<std::optional<QString>> SourcesAndServers::finishConnect(MCPServer server) {
    QPointer<SourcesAndServers> self(this);
    // The user removed it while it signed in: it stays removed.
    if (m_removed.contains(server.id))
        co_return std::nullopt;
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
    // Removed during the check: the connection it opened goes too.
    if (m_removed.contains(server.id)) {
        closeConnection(server.id);
        co_return std::nullopt;
    }
    server.status = result.status;
    server.statusDetail = result.detail;
    server.tools = result.tools;
    // The list is read again after the waits and the server found by id, since other work may have
    // changed it meanwhile.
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

QString SourcesAndServers::ownURLMessage(const QString &entryName) {
    return QStringLiteral("Paste your company's %1 address under Add a custom server.").arg(entryName);
}

// The branches that connect end in finishConnect(); a missing token or an entry that needs the
// user's own address only returns a text, and nothing is listed.
QCoro::Task<std::optional<QString>> SourcesAndServers::connectCatalog(CatalogEntry entry, std::optional<QString> token) {
    QPointer<SourcesAndServers> self(this);
    const Connecting holding(this, entry.id);
    // The entry's server: by catalog id, or a URL server the catalog maps to the entry.
    std::optional<MCPServer> found;
    // The first server that fits by either test wins, so a hand-added URL server is reused ahead
    // of a later one carrying the catalog id. Reuse keeps the id its secrets are stored under.
    for (const MCPServer &s : mcpServers()) {
        if (s.catalogID == entry.id) {
            found = s;
            break;
        }
        if (s.transport.kind == MCPServer::Transport::Kind::URL) {
            const std::optional<CatalogEntry> matched = CatalogEntry::match(s.transport.url);
            if (matched && matched->id == entry.id) {
                found = s;
                break;
            }
        }
    }
    auto server = std::make_shared<MCPServer>();
    if (found) {
        *server = *found;
    } else {
        server->id = JSON::newUUID();
        server->name = entry.name;
        server->transport = MCPServer::Transport::ofURL(entry.url);
        server->auth = MCPServer::Auth::none();
        server->origins = {QStringLiteral("Catalog")};
        server->catalogID = entry.id;
        server->enabled = true;
        server->status = MCPServer::Status::Unknown;
    }
    std::optional<QString> result;
    switch (entry.auth.kind) {
    case CatalogEntry::Auth::Kind::Token: {
        if (!token || token->isEmpty()) {
            result = pasteToken;
            break;
        }
        // A token the keyring refused is no connection.
        if (!MCPSecrets::setToken(keychain(), *token, server->id)) {
            result = QStringLiteral("Couldn't keep the token in the keyring.");
            break;
        }
        server->auth = MCPServer::Auth::token();
        auto finishing = finishConnect(*server);
        result = co_await std::move(finishing);
        break;
    }
    case CatalogEntry::Auth::Kind::OwnURL:
        result = ownURLMessage(entry.name);
        break;
    case CatalogEntry::Auth::Kind::OAuth: {
        auto signingIn = signIn(server);
        result = co_await std::move(signingIn);
        // finishConnect() uses members, so it must not be called once the object is gone.
        if (!self)
            co_return result;
        if (!result) {
            auto finishing = finishConnect(*server);
            result = co_await std::move(finishing);
        }
        break;
    }
    case CatalogEntry::Auth::Kind::Open: {
        server->auth = MCPServer::Auth::none();
        auto finishing = finishConnect(*server);
        result = co_await std::move(finishing);
        break;
    }
    }
    co_return result;
}

} // namespace doduvadiv
