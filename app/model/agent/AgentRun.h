#pragma once

#include "agent/AgentRunner.h"
#include "agent/AgentTool.h"
#include "base/Async.h"
#include "base/EventLog.h"
#include "llm/ChatBackend.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv::AgentRun {

// How far one run may go: search steps, total and summary seconds, and how
// many of the offered tools it keeps (spread: each source's best in turn).
struct Budget {
    int steps;
    double total;
    double summary;
    int tools;
    bool spread = false;
};

// The chat back end and model one run talks to.
struct Backend {
    ChatBackendPtr backend;
    QString model;
};

// One bounded agent run: the prompt with the reply language's instruction,
// over the tools that fit the budget. Writes the agent's line to the log, or
// its failure before rethrowing it. Runs wherever it is awaited.
QCoro::Task<AgentOutcome> run(Backend backend, std::vector<AgentTool> tools, QString prompt, Budget budget,
                              std::optional<QString> language, std::shared_ptr<EventLog> log,
                              AgentRunner::ProgressHandler onProgress = {}, AgentRunner::TextHandler onText = {},
                              CancelToken cancel = CancelToken());

} // namespace doduvadiv::AgentRun
