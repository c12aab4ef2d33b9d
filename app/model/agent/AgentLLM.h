#pragma once

#include "llm/LLMRunner.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace doduvadiv {

// Puts a prompt to the bounded tool-using agent behind the runner
// interface, for code written against LLMRunner. The mode is ignored, and
// so are images: they are not even named to the agent. Streaming reports
// the whole answer once, when it is complete. A value: its only content is
// `ask` and what that captures.
class AgentLLM : public LLMRunner {
public:
    using Ask = std::function<QCoro::Task<QString>(QString prompt)>;

    explicit AgentLLM(Ask ask) : ask(std::move(ask)) {}

    QCoro::Task<QString> run(QString prompt, LLMMode mode, CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, ImageInputs images,
                             CancelToken cancel = CancelToken()) const override;

    Ask ask;
};

} // namespace doduvadiv
