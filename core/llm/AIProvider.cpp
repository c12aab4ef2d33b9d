/*
 * Maps each provider to its stored text, display name, key account and default models. The
 * switches have no default branch, so a compiler can warn when a new provider is left out;
 * allCases needs the same addition by hand, or fromRawValue will not find it.
 */
#include "llm/AIProvider.h"

namespace doduvadiv {

QList<AIProvider> AIProvider::allCases()
{
    return {Anthropic, OpenAI, Gemini, OpenAICompatible, ClaudeCode, Cursor, Hosted};
}

// Compares exactly, including case, and so accepts just what rawValue produces.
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
    // These texts are what settings are stored under, so changing one orphans saved choices and,
    // except for Anthropic, the key account built from it.
    case Anthropic: return QStringLiteral("apiKey");
    case OpenAI: return QStringLiteral("openai");
    case Gemini: return QStringLiteral("gemini");
    case OpenAICompatible: return QStringLiteral("openaiCompatible");
    case ClaudeCode: return QStringLiteral("claudeCode");
    case Cursor: return QStringLiteral("cursor");
    case Hosted: return QStringLiteral("hosted");
    }
    return {};
}

QString AIProvider::displayName() const
{
    switch (m_value) {
    case Anthropic: return QStringLiteral("Anthropic");
    case OpenAI: return QStringLiteral("OpenAI");
    case Gemini: return QStringLiteral("Google Gemini");
    case OpenAICompatible: return QStringLiteral("Other (OpenAI-compatible)");
    case ClaudeCode: return QStringLiteral("Claude Code");
    case Cursor: return QStringLiteral("Cursor");
    case Hosted: return QStringLiteral("Doduvadiv AI");
    }
    return {};
}

QString AIProvider::keyAccount() const
{
    // Anthropic's account name does not follow the pattern; OpenAI, for instance, gets
    // "api-key-openai".
    if (m_value == Anthropic)
        return QStringLiteral("anthropic-api-key");
    return QStringLiteral("api-key-") + rawValue();
}

AIProvider::Models AIProvider::defaultModels() const
{
    switch (m_value) {
    case Anthropic: return {QStringLiteral("claude-haiku-5-5"), QStringLiteral("claude-sonnet-5-5")};
    case OpenAI: return {QStringLiteral("gpt-5-mini"), QStringLiteral("gpt-5")};
    case Gemini:
    case Hosted: return {QStringLiteral("gemini-flash-latest"), QStringLiteral("gemini-pro-latest")};
    // Both names are empty because the models depend on the server chosen, so a caller has to
    // supply its own.
    case OpenAICompatible: return {QString(), QString()};
    case ClaudeCode: return {QStringLiteral("haiku"), QStringLiteral("sonnet")};
    case Cursor: return {QStringLiteral("auto"), QStringLiteral("auto")};
    }
    return {};
}

} // namespace doduvadiv
