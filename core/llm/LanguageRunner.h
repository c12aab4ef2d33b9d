#pragma once

#include "llm/LLMRunner.h"

namespace doduvadiv {

// Asks for replies in another language: appends one fixed instruction to the
// end of every prompt and otherwise forwards everything to `base` unchanged.
class LanguageRunner : public LLMRunner {
public:
    LLMRunnerPtr base;
    QString language;

    LanguageRunner(LLMRunnerPtr base, QString language) : base(std::move(base)), language(std::move(language)) {}

    static QString instruction(const QString &language);

    using LLMRunner::run;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, ImageInputs images,
                             CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                CancelToken cancel = CancelToken()) const override;
    QCoro::Task<void> warmUp() const override { return base->warmUp(); }
};

} // namespace doduvadiv
