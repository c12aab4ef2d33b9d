/*
 * Passes each call to the secrets backend's store, which store() makes on first use. Without one,
 * store() fills in the error and the call returns nothing or false.
 */
#include "OnDemandSecretStore.h"

#include "BackendModule.h"
#include "Backends.h"

namespace doduvadiv {

SecretStore *OnDemandSecretStore::store(QString *error) {
    // Concurrent first callers wait here for one attempt, and an attempt that finds no backend is
    // not repeated. m_store and m_problem do not change afterwards, so they are read without a
    // lock.
    std::call_once(m_once, [this] {
        auto *backend = BackendModule::backend<SecretBackend>(moduleName(), &m_problem);
        if (backend)
            m_store = backend->makeSecretStore();
    });
    if (!m_store && error)
        *error = QStringLiteral("The system keyring (Secret Service) is not available: ") + m_problem;
    return m_store.get();
}

std::optional<QByteArray> OnDemandSecretStore::read(const QString &service, const QString &account, QString *error) {
    SecretStore *real = store(error);
    return real ? real->read(service, account, error) : std::nullopt;
}

bool OnDemandSecretStore::remove(const QString &service, const QString &account, QString *error) {
    SecretStore *real = store(error);
    return real && real->remove(service, account, error);
}

bool OnDemandSecretStore::write(const QString &service, const QString &account, const QByteArray &value,
                                const QString &label, QString *error) {
    SecretStore *real = store(error);
    return real && real->write(service, account, value, label, error);
}

} // namespace doduvadiv
