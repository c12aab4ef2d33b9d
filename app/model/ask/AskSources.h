#pragma once

#include "model/workspace/Workspace.h"
#include "base/EventLog.h"
#include "mcp/CatalogEntry.h"
#include "mcp/MCPServer.h"
#include "mcp/SourceCatalog.h"
#include "records/WorkItem.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

namespace doduvadiv {

class AskChat;
class AskPipeline;
class MeetingList;
class ProviderSettings;
class SourcesAndServers;
class WorkspaceItems;

// The user's work tools as Ask offers them to the model (usable MCP servers
// and the coding assistant's connectors), starting work on a task as a new
// conversation, and connecting a source a reply offered. Main thread.
class AskSources : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        // A task's status when work on it starts.
        WorkspaceItems *items;
        // The conversation work on a task starts in, and its question.
        AskChat *chat;
        AskPipeline *pipeline;
    };

    explicit AskSources(Neighbours neighbours, QObject *parent = nullptr);

    // Enabled, connected sources listing at least one tool, in list order.
    QList<MCPSource> claudeConnectors() const;
    // Usable server names, then the connectors' names, each once.
    QStringList connectedSourceNames() const;

    // Files the current conversation and asks to work on the task in a new one.
    void startWork(const WorkItem &task);
    // Connects the catalog source of that name, or shows the Sources screen.
    void connectSource(const QString &name);

    static QString startWorkLabel(const QString &title);

Q_SIGNALS:
    // The Sources screen should be shown.
    void sourcesWanted();

private:
    Neighbours m_n;
};

} // namespace doduvadiv
