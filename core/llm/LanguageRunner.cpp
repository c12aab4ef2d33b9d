/*
 * Wraps a base runner so that replies come in a chosen language. Each request call copies the base
 * pointer, adds the same closing instruction to the prompt and passes the other arguments on.
 */
#include "llm/LanguageRunner.h"

namespace doduvadiv {

QString LanguageRunner::instruction(const QString &language)
{
    return QStringLiteral("\n\nLANGUAGE: Write everything the user will read in ") + language
        + QStringLiteral(". Keep JSON keys and field names, markers like [[SEARCH]], code, product names, people's names, "
                         "ticket IDs and terms quoted from the meeting exactly as they are; explain those terms in ")
        + language + QStringLiteral(".");
}

// The base runner is held for the whole call, so it outlives the request
// even if this wrapper is replaced meanwhile.
QCoro::Task<QString> LanguageRunner::run(QString prompt, LLMMode mode, CancelToken cancel) const
{
    LLMRunnerPtr inner = base;
    auto task = inner->run(prompt + instruction(language), mode, std::move(cancel));
    co_return co_await std::move(task);
}

// Images go on as images, so the base decides how to use them. A base with the default image run
// adds its file-name note after the instruction.
QCoro::Task<QString> LanguageRunner::run(QString prompt, LLMMode mode, ImageInputs images, CancelToken cancel) const
{
    LLMRunnerPtr inner = base;
    auto task = inner->run(prompt + instruction(language), mode, std::move(images), std::move(cancel));
    co_return co_await std::move(task);
}

// Calls the base's own stream; the inherited default would turn its events into one at the end.
QCoro::Task<QString> LanguageRunner::stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                       CancelToken cancel) const
{
    LLMRunnerPtr inner = base;
    auto task = inner->stream(prompt + instruction(language), mode, std::move(images), std::move(onEvent),
                               std::move(cancel));
    co_return co_await std::move(task);
}

} // namespace doduvadiv
