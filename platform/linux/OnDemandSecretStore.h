#pragma once

#include "records/SecretStore.h"

#include <QString>
#include <memory>
#include <mutex>

namespace doduvadiv {

// The system keyring, its client libraries loaded with the first read or
// write (the "secrets" BackendModule). A module that cannot be loaded makes
// every call fail with a text saying why (and is logged), as a keyring that
// cannot be reached does. Any thread.
class OnDemandSecretStore : public SecretStore {
public:
    std::optional<QByteArray> read(const QString &service, const QString &account, QString *error) override;
    bool remove(const QString &service, const QString &account, QString *error) override;
    bool write(const QString &service, const QString &account, const QByteArray &value, const QString &label,
               QString *error) override;

    static QString moduleName() { return QStringLiteral("secrets"); }

private:
    // The real store, or null with `error` set.
    SecretStore *store(QString *error);

    std::once_flag m_once;
    std::unique_ptr<SecretStore> m_store;
    QString m_problem;
};

} // namespace doduvadiv
