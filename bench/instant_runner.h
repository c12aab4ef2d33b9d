#pragma once

// A language model that answers at once with an empty list: the benchmarks
// that time our own work around the model, not the model.

#include "llm/LLMRunner.h"

namespace doduvadiv::bench {

class InstantRunner : public LLMRunner {
public:
    using LLMRunner::run;
    QCoro::Task<QString> run(QString, LLMMode, CancelToken = CancelToken()) const override {
        co_return QStringLiteral("[]");
    }
};

} // namespace doduvadiv::bench
