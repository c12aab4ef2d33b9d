#pragma once

#include <QString>

namespace doduvadiv::app {

// The outside web pages the provider picker links to, in one place. The
// compatible services' base URLs and key pages are CompatiblePreset::all().
namespace ProviderLinks {

inline const QString openAIKeys = QStringLiteral("https://platform.openai.com/api-keys");
inline const QString geminiKeys = QStringLiteral("https://aistudio.google.com/app/apikey");
inline const QString anthropicKeys = QStringLiteral("https://console.anthropic.com/settings/keys");
inline const QString claudeCode = QStringLiteral("https://docs.anthropic.com/en/docs/claude-code/overview");
inline const QString cursorCLI = QStringLiteral("https://cursor.com/cli");
inline const QString cursorAPIKeys = QStringLiteral("https://cursor.com/dashboard?tab=integrations");

// The beginning of each provider's published key format, shown as the key field's placeholder.
inline const QString openAIKeyPrefix = QStringLiteral("sk-…");
inline const QString geminiKeyPrefix = QStringLiteral("AIza…");
inline const QString anthropicKeyPrefix = QStringLiteral("sk-ant-…");

} // namespace ProviderLinks

} // namespace doduvadiv::app
