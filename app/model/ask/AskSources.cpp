#include "model/ask/AskSources.h"

#include "model/ask/AskChat.h"
#include "model/ask/AskPipeline.h"
#include "model/meetings/MeetingList.h"
#include "model/settings/ProviderSettings.h"
#include "model/sources/SourcesAndServers.h"
#include "model/workspace/WorkspaceItems.h"

#include "base/JSON.h"
#include "mcp/MCPSecrets.h"
#include "records/TaskWork.h"

#include <QPointer>

namespace doduvadiv {

AskSources::AskSources(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

QString AskSources::ownURLMessage(const QString &entryName) {
    return QStringLiteral("Paste your company's %1 address under Add a custom server.").arg(entryName);
}

QString AskSources::startWorkLabel(const QString &title) {
    return QStringLiteral("Start working on “") + title + QStringLiteral("”");
}

QList<MCPSource> AskSources::claudeConnectors() const { return m_n.servers->claudeConnectors(); }

QStringList AskSources::connectedSourceNames() const {
    QStringList names;
    for (const MCPServer &server : m_n.servers->usableServers())
        names.append(server.name);
    const std::optional<AIProvider> provider = m_n.providers->provider();
    QList<MCPSource> connectors;
    if (provider && *provider == AIProvider::ClaudeCode) {
        for (const MCPSource &s : m_n.servers->sources())
            if (s.enabled && s.status == MCPSource::Status::Connected)
                connectors.append(s);
    } else {
        connectors = claudeConnectors();
    }
    for (const MCPSource &s : connectors)
        names.append(s.displayName());
    names.removeDuplicates();
    return names;
}

void AskSources::startWork(const WorkItem &task) {
    const QStringList connected = connectedSourceNames();
    QStringList available;
    for (const CatalogEntry &entry : CatalogEntry::all()) {
        const QString lower = entry.name.toLower();
        const bool taken = std::any_of(connected.begin(), connected.end(),
                                       [&](const QString &name) { return lower.contains(name.toLower()); });
        if (!taken)
            available.append(entry.name);
    }
    std::optional<MeetingRecord> meeting;
    if (task.meetingID)
        if (const MeetingRecord *found = m_n.meetings->find(*task.meetingID))
            meeting = *found;
    if (task.done || !task.stage || *task.stage == WorkItem::Status::Todo)
        m_n.items->setStatus(WorkItem::Status::InProgress, task.id);

    AskChat *chat = m_n.chat;
    chat->startFreshChat();
    chat->setChatTaskID(task.id);
    Q_EMIT chat->askWanted();

    QStringList ids{task.id};
    if (task.meetingID)
        ids.append(*task.meetingID);
    m_n.pipeline->ask(TaskWork::request(task, meeting, connected, available), startWorkLabel(task.title), true, ids);
}

namespace {
QCoro::Task<void> connectQuietly(QPointer<AskSources> self, CatalogEntry entry, std::shared_ptr<EventLog> log) {
    if (!self)
        co_return;
    auto connecting = self->connect(entry, std::nullopt);
    const std::optional<QString> failure = co_await std::move(connecting);
    if (failure)
        log->write(QStringLiteral("couldn't connect ") + entry.name + QStringLiteral(": ") + *failure);
}
} // namespace

void AskSources::connectSource(const QString &name) {
    std::optional<CatalogEntry> entry;
    for (const CatalogEntry &e : CatalogEntry::all())
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            entry = e;
            break;
        }
    if (!entry)
        entry = CatalogEntry::matchName(name);
    if (entry && entry->auth.kind != CatalogEntry::Auth::Kind::Token) {
        connectQuietly(QPointer<AskSources>(this), *entry, m_n.log);
        return;
    }
    Q_EMIT sourcesWanted();
}

QCoro::Task<std::optional<QString>> AskSources::connect(CatalogEntry entry, std::optional<QString> token) {
    QPointer<AskSources> self(this);
    const SourcesAndServers::Connecting holding(m_n.servers, entry.id);
    // The entry's server: by catalog id, or a URL server the catalog maps to the entry.
    std::optional<MCPServer> found;
    for (const MCPServer &s : m_n.servers->mcpServers()) {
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
        if (!MCPSecrets::setToken(m_n.servers->keychain(), *token, server->id)) {
            result = QStringLiteral("Couldn't keep the token in the keyring.");
            break;
        }
        server->auth = MCPServer::Auth::token();
        auto finishing = m_n.servers->finishConnect(*server);
        result = co_await std::move(finishing);
        break;
    }
    case CatalogEntry::Auth::Kind::OwnURL:
        result = ownURLMessage(entry.name);
        break;
    case CatalogEntry::Auth::Kind::OAuth: {
        auto signingIn = m_n.servers->signIn(server);
        result = co_await std::move(signingIn);
        if (!self)
            co_return result;
        if (!result) {
            auto finishing = m_n.servers->finishConnect(*server);
            result = co_await std::move(finishing);
        }
        break;
    }
    case CatalogEntry::Auth::Kind::Open: {
        server->auth = MCPServer::Auth::none();
        auto finishing = m_n.servers->finishConnect(*server);
        result = co_await std::move(finishing);
        break;
    }
    }
    co_return result;
}

} // namespace doduvadiv
