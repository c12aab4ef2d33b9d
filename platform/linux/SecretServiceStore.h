#pragma once

#include "records/Keychain.h"
#include "records/SecretStore.h"

#include <memory>

namespace doduvadiv::platform {

// Secret Service items (gnome-keyring, KWallet) through libsecret's
// synchronous calls; attributes "service" and "account".
class SecretServiceStore : public SecretStore {
public:
    std::optional<QByteArray> read(const QString &service, const QString &account, QString *error) override;
    bool remove(const QString &service, const QString &account, QString *error) override;
    bool write(const QString &service, const QString &account, const QByteArray &value, const QString &label,
               QString *error) override;

    // Makes it the Keychain's backend.
    static void install() { Keychain::setBackend(std::make_shared<SecretServiceStore>()); }
};

} // namespace doduvadiv::platform
