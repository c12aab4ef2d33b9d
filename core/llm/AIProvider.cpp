#include "llm/AIProvider.h"

namespace doduvadiv {

QList<AIProvider> AIProvider::allCases()
{
    return {anthropic, openai, gemini, openaiCompatible, claudeCode, cursor, hosted};
}

std::optional<AIProvider> AIProvider::fromRawValue(const QString &raw)
{
    for (AIProvider provider : allCases())
        if (provider.rawValue() == raw)
            return provider;
    return std::nullopt;
}

QString AIProvider::rawValue() const
{
    switch (m_value) {
    case anthropic: return QStringLiteral("apiKey");
    case openai: return QStringLiteral("openai");
    case gemini: return QStringLiteral("gemini");
    case openaiCompatible: return QStringLiteral("openaiCompatible");
    case claudeCode: return QStringLiteral("claudeCode");
    case cursor: return QStringLiteral("cursor");
    case hosted: return QStringLiteral("hosted");
    }
    return {};
}

QString AIProvider::displayName() const
{
    switch (m_value) {
    case anthropic: return QStringLiteral("Anthropic");
    case openai: return QStringLiteral("OpenAI");
    case gemini: return QStringLiteral("Google Gemini");
    case openaiCompatible: return QStringLiteral("Other (OpenAI-compatible)");
    case claudeCode: return QStringLiteral("Claude Code");
    case cursor: return QStringLiteral("Cursor");
    case hosted: return QStringLiteral("Doduvadiv AI");
    }
    return {};
}

QString AIProvider::keyAccount() const
{
    if (m_value == anthropic)
        return QStringLiteral("anthropic-api-key");
    return QStringLiteral("api-key-") + rawValue();
}

AIProvider::Models AIProvider::defaultModels() const
{
    switch (m_value) {
    case anthropic: return {QStringLiteral("claude-haiku-5-5"), QStringLiteral("claude-sonnet-5-5")};
    case openai: return {QStringLiteral("gpt-5-mini"), QStringLiteral("gpt-5")};
    case gemini:
    case hosted: return {QStringLiteral("gemini-flash-latest"), QStringLiteral("gemini-pro-latest")};
    case openaiCompatible: return {QString(), QString()};
    case claudeCode: return {QStringLiteral("haiku"), QStringLiteral("sonnet")};
    case cursor: return {QStringLiteral("auto"), QStringLiteral("auto")};
    }
    return {};
}

} // namespace doduvadiv
