#pragma once

#include "support/ForwardingSecretStore.h"

namespace doduvadiv::test {

// The real keyring with its writes refused, as a locked keyring does.
class RefusingWrites : public ForwardingSecretStore {
public:
    using ForwardingSecretStore::ForwardingSecretStore;
    bool write(const QString &, const QString &, const QByteArray &, const QString &, QString *error) override {
        if (error)
            *error = QStringLiteral("The keyring is locked");
        return false;
    }
};

} // namespace doduvadiv::test
