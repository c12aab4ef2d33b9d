/*
 * Passes the prompt to the ask callback; the image overload drops its images and forwards to the
 * plain one.
 */
#include "model/agent/AgentLLM.h"

namespace doduvadiv {

QCoro::Task<QString> AgentLLM::run(QString prompt, LLMMode, CancelToken) const {
    // The copy lives in the coroutine frame, keeping the callback's captures alive during the
    // await even if this object goes.
    const Ask asking = ask;
    auto answer = asking(std::move(prompt));
    co_return co_await std::move(answer);
}

QCoro::Task<QString> AgentLLM::run(QString prompt, LLMMode mode, ImageInputs, CancelToken cancel) const {
    return run(std::move(prompt), mode, std::move(cancel));
}

} // namespace doduvadiv
