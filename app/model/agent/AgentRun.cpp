/*
 * Sets up a runner for a single agent run: the tools are cut to the budget, the limits are copied
 * over, the language instruction is added, and the outcome is logged and returned.
 */
#include "model/agent/AgentRun.h"

#include "model/agent/AgentLog.h"

#include "agent/AgentToolbox.h"
#include "base/Error.h"
#include "llm/LanguageRunner.h"

namespace doduvadiv {

QCoro::Task<AgentOutcome> AgentRun::run(Backend backend, std::vector<AgentTool> tools, QString prompt, Budget budget,
                                        std::optional<QString> language, std::shared_ptr<EventLog> log,
                                        AgentRunner::ProgressHandler onProgress, AgentRunner::TextHandler onText,
                                        CancelToken cancel) {
    // Pruning sees the prompt before the language instruction is appended, so that wording has no
    // say in which tools are kept. The prompt is moved away only later.
    AgentRunner runner(std::move(backend.backend), std::move(backend.model),
                       AgentToolbox::prune(tools, prompt, budget.tools, budget.spread));
    runner.maxSteps = budget.steps;
    runner.totalTimeout = budget.total;
    runner.summaryTimeout = budget.summary;
    if (language)
        prompt += LanguageRunner::instruction(*language);
    try {
        auto running = runner.run(std::move(prompt), std::move(onProgress), std::move(onText), std::move(cancel));
        AgentOutcome outcome = co_await std::move(running);
        if (log)
            log->write(AgentLog::line(outcome));
        co_return outcome;
    } catch (const std::exception &e) {
        if (log)
            log->write(AgentLog::failed(describe(e)));
        // Logging does not handle the failure: the caller still gets the same exception and must
        // catch it.
        throw;
    }
}

} // namespace doduvadiv
