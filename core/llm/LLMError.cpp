/*
 * Builds the command-line back end's errors, each pairing a kind with its detail and a readable
 * message.
 */
#include "llm/LLMError.h"

#include "base/Text.h"

namespace doduvadiv {

LLMError LLMError::notFound(const QString &path)
{
    return LLMError(Kind::notFound, 0, path, QStringLiteral("claude CLI not found at ") + path);
}

// Passes on the full output; only the message is cut to 300.
LLMError LLMError::failed(int status, const QString &output)
{
    return LLMError(Kind::failed, status, output,
                    QStringLiteral("claude exited %1: %2").arg(status).arg(Text::prefix(output, 300)));
}

LLMError LLMError::timedOut()
{
    return LLMError(Kind::timedOut, 0, QString(), QStringLiteral("claude timed out"));
}

} // namespace doduvadiv
