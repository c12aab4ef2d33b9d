#pragma once

#include "llm/LLMRunner.h"

#include <optional>

namespace doduvadiv {

// Guards a request against a reply that never starts (no first words within
// `firstWordsWithin` seconds: hand the request to `fallback`) and an empty
// reply (ask `primary` once more, then hand over). Without a fallback there
// is no watchdog. Every event of the runner at work reaches the caller.
class ResilientRunner : public LLMRunner {
public:
    // Raised by the watchdog when an attempt showed no progress in time.
    class Stalled : public Error {
    public:
        Stalled() : Error(QStringLiteral("The model didn't start answering in time")) {}
    };

    LLMRunnerPtr primary;
    LLMRunnerPtr fallback; // may be null
    double firstWordsWithin;

    ResilientRunner(LLMRunnerPtr primary, LLMRunnerPtr fallback, double firstWordsWithin)
        : primary(std::move(primary)), fallback(std::move(fallback)), firstWordsWithin(firstWordsWithin) {}

    using LLMRunner::run;
    QCoro::Task<QString> run(QString prompt, LLMMode mode) const override;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, ImageInputs images) const override;
    QCoro::Task<QString> stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent) const override;

private:
    static QCoro::Task<QString> attempt(LLMRunnerPtr runner, QString prompt, LLMMode mode, ImageInputs images,
                                        StreamHandler onEvent, std::optional<double> within);
};

} // namespace doduvadiv
