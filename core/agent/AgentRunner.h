#pragma once

#include "agent/AgentTool.h"
#include "llm/ChatBackend.h"
#include "records/AgentProgress.h"

#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

namespace doduvadiv {

struct AgentOutcome {
    QString text;        // the model's answer as it came back
    QStringList trail;   // labels of the tool results that succeeded, each once
    int steps = 0;       // search steps counted for this outcome
    bool summarized = false; // true when the forced final call gave the text
    QStringList timings; // one line per step and one for the final call
};

// The bounded, tool-using investigator: the model calls tools in a few
// steps against a wall-clock budget, the calls of a step run at once, and
// when the model has not answered by the search deadline or the last step
// one final call without tools must answer. A value; runs share nothing.
class AgentRunner {
public:
    using ProgressHandler = std::function<void(const AgentProgress &)>;
    using TextHandler = std::function<void(const QString &)>;

    AgentRunner(ChatBackendPtr backend, QString model, std::vector<AgentTool> tools)
        : backend(std::move(backend)), model(std::move(model)), tools(std::move(tools)) {}

    ChatBackendPtr backend;
    QString model;
    std::vector<AgentTool> tools;
    int maxSteps = 4;
    double totalTimeout = 14.0;  // seconds from the start of run
    double summaryTimeout = 4.0; // seconds kept free for the final answer

    // The answer, or the back end's error from a search step, APIError::empty
    // for a reply with neither text nor calls, or "No answer within <n>
    // seconds". onProgress is called from the run's task; onText from
    // wherever the back end streams (any thread), with "" to withdraw text
    // already shown. Nothing reaches either after the run has ended.
    QCoro::Task<AgentOutcome> run(QString prompt, ProgressHandler onProgress, TextHandler onText,
                                  CancelToken cancel = CancelToken()) const;

    // The search rules put in front of every task prompt.
    static QString rules(const std::vector<AgentTool> &tools);
    // "step <n> <ms> ms: <sources>".
    static QString timing(int step, std::chrono::steady_clock::time_point since, const QStringList &sources);

    static const QString stopMessage;
};

} // namespace doduvadiv
