#pragma once

#include "model/settings/ToolServers.h"

#include "base/EventLog.h"
#include "mcp/CatalogEntry.h"
#include "mcp/MCPOAuth.h"
#include "mcp/MCPPool.h"
#include "mcp/MCPServer.h"
#include "mcp/MCPServerStore.h"
#include "mcp/SourceCatalog.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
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
class SourcesAndServers : public QObject, public ToolServers {
    Q_OBJECT
    Q_PROPERTY(bool refreshingSources READ refreshingSources NOTIFY refreshingSourcesChanged)
    Q_PROPERTY(bool scanningServers READ scanningServers NOTIFY scanningServersChanged)

public:
    static inline const QString onlyURLServers = QStringLiteral("Only URL servers can sign in.");
    static inline const QString unsafeSignInPage =
        QStringLiteral("The sign-in page has an address that is not safe to open.");
    static inline const QString pasteToken = QStringLiteral("Paste an access token first.");
    static inline const QString signInInterrupted = QStringLiteral("Sign-in was interrupted. Try again.");
    static inline const QString enterAddress = QStringLiteral("Enter a URL or a command.");
    static inline const QString tokenNotKept = QStringLiteral("Couldn't keep the token in the keyring.");

    // Holds a key in `connectingIDs` until it is destroyed, whichever way the
    // work that holds it ends (a return, a throw, a destroyed task).
    class Connecting {
    public:
        Connecting(SourcesAndServers *owner, QString key);
        Connecting(const Connecting &) = delete;
        Connecting &operator=(const Connecting &) = delete;
        ~Connecting();

    private:
        QPointer<SourcesAndServers> m_owner;
        QString m_key;
    };

    // `openURL` opens a web address in the user's browser (on the main thread);
    // `activate` brings the application to the front after a browser sign-in.
    SourcesAndServers(const QString &folder, Keychain keychain, std::shared_ptr<EventLog> log,
                      std::function<bool(const QUrl &)> openURL, std::function<void()> activate,
                      QObject *parent = nullptr);

    const SourceCatalog &catalog() const { return m_catalog; }
    const MCPServerStore &mcpStore() const { return m_store; }
    // The workspace's keychain, where the servers' tokens and sign-ins are.
    const Keychain &keychain() const override { return m_store.keychain; }
    const QList<MCPSource> &sources() const override { return m_sources; }
    const QList<MCPServer> &mcpServers() const override { return m_servers; }
    bool refreshingSources() const { return m_refreshingSources; }
    const std::optional<QString> &sourcesError() const { return m_sourcesError; }
    bool scanningServers() const { return m_scanningServers; }
    const QSet<QString> &connectingIDs() const { return m_connectingIDs; }
    // The enabled, connected servers with at least one tool.
    QList<MCPServer> usableServers() const;
    // The sources that are on, connected and list at least one tool, in list order.
    QList<MCPSource> claudeConnectors() const override;
    // The coding assistant's connector that already reaches a catalog service,
    // when the connectors are used and the tool is installed.
    std::optional<MCPSource> claudeConnector(const CatalogEntry &entry, bool useClaudeConnectors) const;
    // Whether the coding assistant's tool is found where its locator looks; never waits.
    static bool claudeToolInstalled();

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
    // Checks the given servers at once and stores each one's status as it
    // arrives. A command server that is switched off is not started: nothing
    // it names runs until the user turns it on.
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

    // Signs in to a catalog service with the user's own OAuth app, then
    // connects it. Absent on success, else the text for the user; a failed
    // sign-in stores nothing.
    QCoro::Task<std::optional<QString>> connect(CatalogEntry entry, std::optional<MCPOAuth::Client> client);
    // Connects a catalog entry by its own kind of sign-in (a pasted token, the
    // browser, or none); absent on success, else the text for the user.
    QCoro::Task<std::optional<QString>> connectCatalog(CatalogEntry entry, std::optional<QString> token);
    static QString ownURLMessage(const QString &entryName);
    // The browser sign-in of a listed server, then a fresh check. Absent on
    // success or for an id that is not listed.
    QCoro::Task<std::optional<QString>> signIn(QString serverID);
    // Adds a server by address (one that begins with "http") or by command
    // line (split at blanks into an argument vector; no shell), checks it and
    // lists it whatever the check says. Absent when it connected.
    QCoro::Task<std::optional<QString>> addCustomServer(QString name, QString address, QString token);
    // Switches a server on or off and saves. Switching on a command server
    // that is not connected checks it.
    void setServer(const QString &id, bool enabled);
    // Forgets the server and its secrets; its connection closes in a task. A
    // sign-in or connect of it still under way ends without bringing it back.
    void removeServer(const QString &id);

Q_SIGNALS:
    void sourcesChanged();
    void mcpServersChanged();
    void refreshingSourcesChanged();
    void sourcesErrorChanged();
    void scanningServersChanged();
    void connectingIDsChanged();
    // One server's record changed in place (a check result); its place in the list is unchanged.
    void mcpServerChanged(const QString &id);

private:
    void log(const QString &text) const;
    void setRefreshingSources(bool on);
    void setScanningServers(bool on);
    void setConnecting(const QString &key, bool on);
    // A check's result on the listed server of that id; false when it is gone.
    bool applyCheck(const QString &id, const MCPPool::CheckResult &result);
    // Closes the pool's connection to that server in a task.
    void closeConnection(const QString &id);
    // The browser sign-in at `url`; the tokens are kept for the server.
    QCoro::Task<std::optional<QString>> browserSignIn(std::shared_ptr<MCPServer> server, QString url,
                                                      std::optional<MCPOAuth::Client> client,
                                                      std::optional<QStringList> scopes);
    MCPOAuth::OpenAction browserOpener(QPointer<SourcesAndServers> self, CancelToken cancel,
                                       std::shared_ptr<bool> refused) const;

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
    QHash<QString, int> m_connectingHolders;
    // Servers the user removed that are not listed again: a sign-in or check
    // still running for one of them ends without keeping or listing anything.
    QSet<QString> m_removed;
};

} // namespace doduvadiv
