#pragma once

#include "llm/LLMRunner.h"
#include "telemetry/TelemetrySink.h"

#include <memory>

namespace doduvadiv {

// Passes every call to `base` and records how it went in the diagnostics log:
// "ai request finished" (or "ai request failed") with the purpose, the
// provider and the call's duration in milliseconds. A cancelled call is not
// recorded. The sink is held for the whole call.
class LoggedRunner : public LLMRunner {
public:
    LLMRunnerPtr base;
    QString purpose;
    QString provider;
    std::shared_ptr<TelemetrySink> sink;

    LoggedRunner(LLMRunnerPtr base, QString purpose, QString provider, std::shared_ptr<TelemetrySink> sink)
        : base(std::move(base)), purpose(std::move(purpose)), provider(std::move(provider)), sink(std::move(sink)) {}

    using LLMRunner::run;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, ImageInputs images,
                             CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                CancelToken cancel = CancelToken()) const override;
    QCoro::Task<void> warmUp() const override { return base->warmUp(); }
};

} // namespace doduvadiv
