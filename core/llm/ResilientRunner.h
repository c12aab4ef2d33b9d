#pragma once

#include "llm/LLMRunner.h"

#include <optional>

namespace doduvadiv {

// Guards a request against a reply that never starts (no first words within
// `firstWordsWithin` seconds: hand the request to `fallback`) and an empty
// reply (ask `primary` once more, then hand over). Without a fallback there
// is no watchdog. Every event of the runner at work reaches the caller. A
// stalled primary is cancelled and has ended before the fallback starts.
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
    QCoro::Task<QString> run(QString prompt, LLMMode mode, CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, ImageInputs images,
                             CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                CancelToken cancel = CancelToken()) const override;
    // Readies the primary, which answers first.
    QCoro::Task<void> warmUp() const override { return primary->warmUp(); }

private:
    // On a stall the runner's request is cancelled and awaited before Stalled is thrown.
    static QCoro::Task<QString> attempt(LLMRunnerPtr runner, QString prompt, LLMMode mode, ImageInputs images,
                                        StreamHandler onEvent, std::optional<double> within, CancelToken cancel);
};

} // namespace doduvadiv
