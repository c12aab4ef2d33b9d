/*
 * Sends a text through the unwrapped hints runner in fast mode and turns a missing back end, a
 * failed run or a blank reply into an Error to show.
 */
#include "model/settings/Translator.h"

#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "base/Error.h"
#include "llm/Prompts.h"

namespace doduvadiv {

Translator::Translator(ProviderSettings *providers, const Runners *runners, QObject *parent)
    : QObject(parent), m_providers(providers), m_runners(runners) {}

QCoro::Task<QString> Translator::translation(QString text, QString language) const {
    if (!m_providers->isConfigured())
        throw Error(noAIForTranslation);
    // Taken before the wait: the model may be gone by the time the reply comes.
    const LLMRunnerPtr runner = m_runners->baseRunner(Purpose::Hints);
    if (!runner)
        throw Error(noAIForTranslation);
    QString reply;
    try {
        reply = co_await runner->run(Prompts::translate(text, language), LLMMode::Fast);
    } catch (const std::exception &e) {
        // The two texts that already read as full messages pass unchanged; others get the prefix,
        // so "timed out" becomes "Couldn't translate: timed out".
        const QString why = describe(e);
        throw Error(why == noAIForTranslation || why == emptyTranslation ? why : QStringLiteral("Couldn't translate: ") + why);
    }
    reply = reply.trimmed();
    if (reply.isEmpty())
        throw Error(emptyTranslation);
    co_return reply;
}

} // namespace doduvadiv
