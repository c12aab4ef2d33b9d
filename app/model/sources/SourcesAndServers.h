#pragma once

#include "base/EventLog.h"
#include "mcp/MCPPool.h"
#include "mcp/MCPServer.h"
#include "mcp/MCPServerStore.h"
#include "mcp/SourceCatalog.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

// The user's work tools as the model reaches them: the coding-assistant
// tool's sources ("sources.json") and the MCP servers the system connects to
// itself ("mcp-servers.json"), both in the model's folder; refreshing,
// scanning other applications' configurations, checking servers and the
// browser sign-in of one server. Main thread; the slow parts run in tasks.
class SourcesAndServers : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool refreshingSources READ refreshingSources NOTIFY refreshingSourcesChanged)
    Q_PROPERTY(bool scanningServers READ scanningServers NOTIFY scanningServersChanged)

public:
    static inline const QString onlyURLServers = QStringLiteral("Only URL servers can sign in.");
    static inline const QString unsafeSignInPage =
        QStringLiteral("The sign-in page has an address that is not safe to open.");
    static inline const QString signInInterrupted = QStringLiteral("Sign-in was interrupted. Try again.");

    // `openURL` opens a web address in the user's browser (on the main thread);
    // `activate` brings the application to the front after a browser sign-in.
    SourcesAndServers(const QString &folder, Keychain keychain, std::shared_ptr<EventLog> log,
                      std::function<bool(const QUrl &)> openURL, std::function<void()> activate,
                      QObject *parent = nullptr);

    const SourceCatalog &catalog() const { return m_catalog; }
    const MCPServerStore &mcpStore() const { return m_store; }
    // The workspace's keychain, where the servers' tokens and sign-ins are.
    const Keychain &keychain() const { return m_store.keychain; }
    const QList<MCPSource> &sources() const { return m_sources; }
    const QList<MCPServer> &mcpServers() const { return m_servers; }
    bool refreshingSources() const { return m_refreshingSources; }
    const std::optional<QString> &sourcesError() const { return m_sourcesError; }
    bool scanningServers() const { return m_scanningServers; }
    const QSet<QString> &connectingIDs() const { return m_connectingIDs; }
    // The enabled, connected servers with at least one tool.
    QList<MCPServer> usableServers() const;

    // Reads both lists from their files (start-up and reload).
    void load();
    void setSources(QList<MCPSource> sources);
    void setMCPServers(QList<MCPServer> servers);

    // Re-reads the coding-assistant tool's sources in a task; one at a time.
    void refreshSources();
    // Switches the first source of that name on or off and saves the list; a
    // connected source switched on without tools gets its tools looked up in a task.
    void setSource(const QString &name, bool enabled);
    // Merges the servers other applications configured, saves, and checks
    // every server in a task; one at a time.
    void scanServers();
    // Checks the given servers at once and stores each one's status. A
    // server that is switched off is not contacted: nothing it names runs
    // until the user turns it on.
    QCoro::Task<void> checkServers(QList<MCPServer> servers);
    // The browser sign-in of one URL server, on the caller's copy of its
    // record: on success its tokens are in the Keychain and its `auth` is
    // OAuth. Absent on success, else the text for the user. The sign-in page
    // opens only on https, or http to this computer.
    QCoro::Task<std::optional<QString>> signIn(std::shared_ptr<MCPServer> server);
    // Switches the server on, checks it afresh, stores it (in place of the
    // one with its id, else at the end) and saves. Absent when it
    // connected, else the text for the user.
    QCoro::Task<std::optional<QString>> finishConnect(MCPServer server);

Q_SIGNALS:
    void sourcesChanged();
    void mcpServersChanged();
    void refreshingSourcesChanged();
    void sourcesErrorChanged();
    void scanningServersChanged();

private:
    void log(const QString &text) const;
    void setRefreshingSources(bool on);
    void setScanningServers(bool on);

    std::shared_ptr<EventLog> m_log;
    std::function<bool(const QUrl &)> m_openURL;
    std::function<void()> m_activate;
    SourceCatalog m_catalog;
    MCPServerStore m_store;
    QList<MCPSource> m_sources;
    QList<MCPServer> m_servers;
    bool m_refreshingSources = false;
    std::optional<QString> m_sourcesError;
    bool m_scanningServers = false;
    QSet<QString> m_connectingIDs;
};

} // namespace doduvadiv
