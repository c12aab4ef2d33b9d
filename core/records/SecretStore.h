#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace doduvadiv {

// The system's store of secrets (the keyring), items identified by
// (service, account). Implemented by the platform layer; Keychain is the
// only user.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The item's bytes; absent when there is no such item or the store
    // cannot be reached (then `error` says why).
    virtual std::optional<QByteArray> read(const QString &service, const QString &account, QString *error) = 0;
    // Removes every matching item; true when none is left (also when there was none).
    virtual bool remove(const QString &service, const QString &account, QString *error) = 0;
    // Stores `value`, replacing the item with the same service and account.
    virtual bool write(const QString &service, const QString &account, const QByteArray &value, const QString &label,
                       QString *error) = 0;
};

} // namespace doduvadiv
