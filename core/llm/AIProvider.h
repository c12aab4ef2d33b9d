#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace doduvadiv {

// The language-model back end the user chose for the whole application.
// Stored under its raw value; an unknown stored text gives no provider.
class AIProvider {
public:
    enum Value { Anthropic, OpenAI, Gemini, OpenAICompatible, ClaudeCode, Cursor, Hosted };

    struct Models {
        QString fast;
        QString smart;
        friend bool operator==(const Models &, const Models &) = default;
    };

    constexpr AIProvider(Value value) : m_value(value) {}
    static std::optional<AIProvider> fromRawValue(const QString &raw);
    static QList<AIProvider> allCases();

    constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString displayName() const;
    // False exactly for the two command-line tools run as child processes.
    bool usesAPI() const { return m_value != ClaudeCode && m_value != Cursor; }
    // Keychain account holding the provider's secret.
    QString keyAccount() const;
    Models defaultModels() const;

private:
    Value m_value;
};

inline size_t qHash(AIProvider provider, size_t seed = 0) noexcept { return ::qHash(int(provider.value()), seed); }

} // namespace doduvadiv
