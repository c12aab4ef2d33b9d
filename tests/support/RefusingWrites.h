#pragma once

#include "records/SecretStore.h"

#include <memory>

namespace doduvadiv::test {

// The real keyring with its writes refused, as a locked keyring does.
class RefusingWrites : public SecretStore {
public:
    explicit RefusingWrites(std::shared_ptr<SecretStore> real) : m_real(std::move(real)) {}
    std::optional<QByteArray> read(const QString &s, const QString &a, QString *e) override {
        return m_real->read(s, a, e);
    }
    bool remove(const QString &s, const QString &a, QString *e) override { return m_real->remove(s, a, e); }
    bool write(const QString &, const QString &, const QByteArray &, const QString &, QString *error) override {
        if (error)
            *error = QStringLiteral("The keyring is locked");
        return false;
    }

private:
    std::shared_ptr<SecretStore> m_real;
};

} // namespace doduvadiv::test
