/*
 * Passes `read`, `remove` and `write` straight to a wrapped secret store, so a subclass such as
 * HeldReads overrides the one call it changes and reaches the wrapped store through the base
 * version.
 */
#pragma once

#include "records/SecretStore.h"

#include <memory>

namespace doduvadiv::test {

// The real keyring behind a wrapper that changes one of its calls.
class ForwardingSecretStore : public SecretStore {
public:
    explicit ForwardingSecretStore(std::shared_ptr<SecretStore> real) : m_real(std::move(real)) {}
    std::optional<QByteArray> read(const QString &s, const QString &a, QString *e) override {
        return m_real->read(s, a, e);
    }
    bool remove(const QString &s, const QString &a, QString *e) override { return m_real->remove(s, a, e); }
    bool write(const QString &s, const QString &a, const QByteArray &v, const QString &l, QString *e) override {
        return m_real->write(s, a, v, l, e);
    }

private:
    // Shared ownership keeps the wrapped store alive as long as this wrapper.
    std::shared_ptr<SecretStore> m_real;
};

} // namespace doduvadiv::test
