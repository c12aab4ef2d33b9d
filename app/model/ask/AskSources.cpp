/*
 * Collects the names of the tools that are connected, starts a conversation about a task and
 * connects a source picked by name. connectedSourceNames feeds startWork, which splits the catalog
 * into connected and available tools and hands both to the pipeline's request. connectSource
 * either runs the connection in a detached coroutine or emits sourcesWanted. The class keeps no
 * state beyond its neighbours, whose pointers it uses without null checks, so they must outlive
 * it.
 */
#include "model/ask/AskSources.h"

#include "model/ask/AskChat.h"
#include "model/ask/AskPipeline.h"
#include "model/meetings/MeetingList.h"
#include "model/settings/ProviderSettings.h"
#include "model/sources/SourcesAndServers.h"
#include "model/workspace/WorkspaceItems.h"

#include "base/JSON.h"
#include "records/TaskWork.h"

#include <QPointer>

namespace doduvadiv {

AskSources::AskSources(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

QString AskSources::startWorkLabel(const QString &title) {
    return QStringLiteral("Start working on “") + title + QStringLiteral("”");
}

QList<MCPSource> AskSources::claudeConnectors() const { return m_n.workspace.servers->claudeConnectors(); }

QStringList AskSources::connectedSourceNames() const {
    QStringList names;
    for (const MCPServer &server : m_n.workspace.servers->usableServers())
        names.append(server.name);
    const std::optional<AIProvider> provider = m_n.workspace.providers->provider();
    QList<MCPSource> connectors;
    // With this provider a connector counts once it is enabled and connected; with another
    // provider, or none, the list comes from claudeConnectors().
    if (provider && *provider == AIProvider::ClaudeCode) {
        for (const MCPSource &s : m_n.workspace.servers->sources())
            if (s.enabled && s.status == MCPSource::Status::Connected)
                connectors.append(s);
    } else {
        connectors = claudeConnectors();
    }
    for (const MCPSource &s : connectors)
        names.append(s.displayName());
    // The first occurrence stays, so a name shared by a server and a connector keeps the server's
    // place. The comparison is case-sensitive.
    names.removeDuplicates();
    return names;
}

void AskSources::startWork(const WorkItem &task) {
    const QStringList connected = connectedSourceNames();
    QStringList available;
    for (const CatalogEntry &entry : CatalogEntry::all()) {
        const QString lower = entry.name.toLower();
        // A catalog entry is taken when its name contains a connected name, case aside: a
        // connected "Calendar" removes "Team Calendar" from the available ones.
        const bool taken = std::any_of(connected.begin(), connected.end(),
                                       [&](const QString &name) { return lower.contains(name.toLower()); });
        if (!taken)
            available.append(entry.name);
    }
    std::optional<MeetingRecord> meeting;
    if (task.meetingID)
        if (const MeetingRecord *found = m_n.workspace.meetings->find(*task.meetingID))
            meeting = *found;
    // A finished task, one without a stage and one still to do move to InProgress; other stages
    // stay as they are.
    if (task.done || !task.stage || *task.stage == WorkItem::Status::Todo)
        m_n.items->setStatus(WorkItem::Status::InProgress, task.id);

    AskChat *chat = m_n.chat;
    chat->startFreshChat();
    // Set after startFreshChat so that the task id goes to the new conversation, not to the one
    // being left.
    chat->setChatTaskID(task.id);
    Q_EMIT chat->askWanted();

    QStringList ids{task.id};
    if (task.meetingID)
        ids.append(*task.meetingID);
    m_n.pipeline->ask(TaskWork::request(task, meeting, connected, available), startWorkLabel(task.title), true, ids);
}

namespace {
// Entry and log are taken by value because the coroutine can outlive its caller. After the
// co_await it uses just these two, not servers, which may be gone by then.
QCoro::Task<void> connectQuietly(QPointer<SourcesAndServers> servers, CatalogEntry entry,
                                 std::shared_ptr<EventLog> log) {
    if (!servers)
        co_return;
    auto connecting = servers->connectCatalog(entry, std::nullopt);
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
    // Looser matching is tried only when no entry has exactly this name, case aside.
    if (!entry)
        entry = CatalogEntry::matchName(name);
    if (entry && entry->auth.kind != CatalogEntry::Auth::Kind::Token) {
        // The returned task is dropped on purpose: a QCoro coroutine runs on without its handle,
        // so this call doesn't wait for the connection.
        connectQuietly(QPointer<SourcesAndServers>(m_n.workspace.servers), *entry, m_n.workspace.log);
        return;
    }
    Q_EMIT sourcesWanted();
}

} // namespace doduvadiv
