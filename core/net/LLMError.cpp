/*
 * Builds the failures by kind, each with its text; only failed() takes a status, the others leave
 * it 0.
 */
#include "net/LLMError.h"

#include "base/Text.h"

namespace doduvadiv {

LLMError LLMError::notFound(const QString &path)
{
    return LLMError(Kind::NotFound, 0, path, QStringLiteral("claude CLI not found at ") + path);
}

LLMError LLMError::notFound(const QString &path, QString description)
{
    return LLMError(Kind::NotFound, 0, path, std::move(description));
}

LLMError LLMError::failed(int status, const QString &output)
{
    // The output goes in last, so a %1 inside it isn't taken for a place marker.
    return LLMError(Kind::Failed, status, output,
                    QStringLiteral("claude exited %1: %2").arg(status).arg(Text::prefix(output, 300)));
}

LLMError LLMError::timedOut()
{
    return LLMError(Kind::TimedOut, 0, QString(), QStringLiteral("claude timed out"));
}

} // namespace doduvadiv
