#pragma once

#include "model/workspace/Workspace.h"
#include "model/agent/AgentRun.h"

#include "agent/AgentRunner.h"
#include "agent/AgentTool.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/TaskHandle.h"
#include "hints/HintEngineConfig.h"
#include "records/MeetingRecord.h"
#include "llm/ChatBackend.h"
#include "llm/LLMRunner.h"
#include "llm/WebSearch.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AppSettings;
class MeetingList;
class ProviderSettings;
class Runners;
class SourcesAndServers;
class WorkspaceMemory;

// What the bounded tool-using agent works with: the chat back end and model
// of the current provider, and its tools (the user's memory, past meetings,
// the connected MCP servers, the coding assistant's connectors, the web).
// Main thread; the tool builder it hands out runs anywhere.
class AgentSetup : public QObject {
    Q_OBJECT

public:
    using Backend = AgentRun::Backend;
    // One meeting as the past-meetings tool sees it.
    struct MeetingDigest {
        QString title;
        QDateTime date;
        QString summary;
        QStringList keyPoints;
    };
    // Builds the tool list afresh at each call, from a snapshot taken when it was handed out.
    using ToolsBuilder = std::function<QCoro::Task<std::vector<AgentTool>>()>;

    static constexpr int digestLimit = 200;
    static constexpr int hitLimit = 3;
    static constexpr int hitSummaryCharacters = 500;
    static constexpr int hitKeyPoints = 5;
    static constexpr int minimumWordLength = 3;
    // One background run.
    static constexpr AgentRun::Budget runBudget{.steps = 4, .total = 25, .summary = 4, .tools = 12};

    struct Neighbours {
        Workspace workspace;
    };

    explicit AgentSetup(Neighbours neighbours, QObject *parent = nullptr);

    // The back end and fast model of the provider; absent for the
    // command-line assistants or without a provider. Built afresh each call.
    std::optional<Backend> agentBackend() const;
    // Takes the snapshot now; the builder keeps no reference to the model.
    ToolsBuilder agentToolsBuilder() const;
    // Whether the agent can reach the user's work beyond memory and meetings:
    // a usable MCP server or the coding assistant's connectors.
    bool hasWorkSources() const;
    // The web-search engine of the provider when "searchTheWeb" is on.
    std::optional<WebSearch> webSearch() const;

    // The shared tool list: emptied at each meeting start and refilled by prepareAgentTools().
    const std::vector<AgentTool> &agentTools() const { return m_agentTools; }
    void setAgentTools(std::vector<AgentTool> tools) { m_agentTools = std::move(tools); }
    // Empties the list and, when background research is on and the provider
    // can run the agent, builds it in a task handed out by toolsTaskStarted.
    void prepareAgentTools();
    // The shared tool list, built from a fresh builder and kept when still empty.
    QCoro::Task<std::vector<AgentTool>> ensureAgentTools();

    // The hint engine's background investigation of a question put to the
    // user: absent when background research is off or no back end can run
    // the agent. The back end is fixed now; each run reads the tool list.
    HintEngineConfig::Investigate investigation() const;
    // The agent behind the runner interface: absent without a back end, or
    // when it would have nothing to search beyond memory and past meetings
    // (no usable server, no connectors, no web search).
    LLMRunnerPtr agentLLM() const;

    static std::vector<MeetingDigest> digests(const std::vector<MeetingRecord> &meetings);
    // The best three meetings for the words (3 or more letters or digits) of
    // the query, or "" when no word or no meeting matches.
    static QString searchMeetings(const QString &query, const std::vector<MeetingDigest> &meetings);

Q_SIGNALS:
    // The tool list is being built; the meeting under way keeps the task (and cancels it when it ends).
    void toolsTaskStarted(TaskHandle task);

private:
    // One bounded run over the kept tool list; throws APIError::empty when
    // the model is gone, logs and rethrows the agent's error.
    static QCoro::Task<AgentOutcome> runAgent(QPointer<const AgentSetup> self, Backend backend, QString question,
                                              AgentRunner::ProgressHandler onProgress,
                                              AgentRunner::TextHandler onText, CancelToken cancel);

    Neighbours m_n;
    std::vector<AgentTool> m_agentTools;
};

} // namespace doduvadiv
