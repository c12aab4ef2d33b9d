#pragma once

#include "records/SecretStore.h"

#include <QString>
#include <memory>
#include <optional>

namespace doduvadiv {

// Secrets (API keys, session and server tokens) kept in the system keyring,
// one item per account under one service name per local workspace. A small
// value naming one workspace's items; its owner (the app model) hands it to
// whoever reads or writes them. Nothing ever falls back to a file: without a
// keyring, reads are absent and writes fail. Any thread.
class Keychain {
public:
    static inline const QString apiKeyAccount = QStringLiteral("anthropic-api-key");
    // Fixed across versions so stored keys survive updates.
    static inline const QString defaultService = QStringLiteral("app.doduvadiv.Doduvadiv");

    // The items of a local workspace (none, or an identifier that is not a
    // workspace's: the first one).
    explicit Keychain(const std::optional<QString> &workspace);

    // DODUVADIV_KEYCHAIN_SERVICE when set (even empty), else the default;
    // ".ws.<id>" appended for a local workspace other than the first.
    QString serviceName() const;

    // The stored text; absent when there is no item, the bytes are not
    // UTF-8, or the keyring cannot be reached (then `error` says why).
    std::optional<QString> get(const QString &account, QString *error = nullptr) const;
    // Replaces the item with `value`; absent or empty deletes it. False when
    // the keyring could not do it, with the reason in `error`.
    bool set(const std::optional<QString> &value, const QString &account, QString *error = nullptr) const;

    // The keyring implementation; the application and the tests install the
    // platform's one at start-up. Without one every operation fails.
    static void setBackend(std::shared_ptr<SecretStore> backend);
    static std::shared_ptr<SecretStore> backend();

    // Counts this process's writes and back-end swaps: a value read while the
    // count stayed the same is what the keyring still holds, unless another
    // program changed it. Lets a reader keep a value instead of asking again.
    static quint64 changes();

private:
    std::optional<QString> m_workspace;
};

} // namespace doduvadiv
