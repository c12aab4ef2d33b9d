/*
 * Implements SecretStore on one hash that read, write and remove share, so an entry lasts no
 * longer than the object holding it.
 */
#pragma once

#include "records/SecretStore.h"

#include <QHash>

namespace doduvadiv::bench {

// The keyring in memory: the benches measure their own code, not the Secret Service.
class MemorySecrets : public SecretStore {
public:
    std::optional<QByteArray> read(const QString &service, const QString &account, QString *) override {
        // The newline keeps pairs apart: without it "ab" with "c" and "a" with "bc" would share a
        // key.
        const auto it = m_items.find(service + u'\n' + account);
        return it == m_items.end() ? std::nullopt : std::optional<QByteArray>(*it);
    }
    // Removing an absent entry also returns true.
    bool remove(const QString &service, const QString &account, QString *) override {
        m_items.remove(service + u'\n' + account);
        return true;
    }
    bool write(const QString &service, const QString &account, const QByteArray &value, const QString &, QString *) override {
        m_items.insert(service + u'\n' + account, value);
        return true;
    }

private:
    QHash<QString, QByteArray> m_items;
};

} // namespace doduvadiv::bench
