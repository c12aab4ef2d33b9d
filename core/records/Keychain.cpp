#include "records/Keychain.h"

#include "base/AppPaths.h"
#include "base/EventLog.h"

#include <QMutex>
#include <QStringDecoder>

namespace doduvadiv {

namespace {
QMutex g_keychainMutex;
std::shared_ptr<SecretStore> g_backend;

const QString kNoBackend = QStringLiteral("No system keyring is available");

void fail(QString *error, const QString &text) {
    if (error)
        *error = text;
}
} // namespace

void Keychain::setBackend(std::shared_ptr<SecretStore> backend) {
    QMutexLocker lock(&g_keychainMutex);
    g_backend = std::move(backend);
}

std::shared_ptr<SecretStore> Keychain::backend() {
    QMutexLocker lock(&g_keychainMutex);
    return g_backend;
}

Keychain::Keychain(const std::optional<QString> &workspace) : m_workspace(AppPaths::validWorkspace(workspace)) {}

QString Keychain::serviceName() const {
    QString service = qEnvironmentVariableIsSet("DODUVADIV_KEYCHAIN_SERVICE")
                          ? qEnvironmentVariable("DODUVADIV_KEYCHAIN_SERVICE")
                          : defaultService;
    if (m_workspace)
        service += QStringLiteral(".ws.") + *m_workspace;
    return service;
}

std::optional<QString> Keychain::get(const QString &account, QString *error) const {
    const std::shared_ptr<SecretStore> store = backend();
    if (!store) {
        fail(error, kNoBackend);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = store->read(serviceName(), account, error);
    if (!bytes)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

bool Keychain::set(const std::optional<QString> &value, const QString &account, QString *error) const {
    const std::shared_ptr<SecretStore> store = backend();
    QString reason;
    bool ok = false;
    if (!store) {
        reason = kNoBackend;
    } else {
        const QString service = serviceName();
        // The store replaces an item with the same service and account, so a
        // new value is written over the old one: a failed write keeps the key
        // the user had. Only absent or empty deletes.
        if (value && !value->isEmpty())
            ok = store->write(service, account, value->toUtf8(), QStringLiteral("Doduvadiv: ") + account, &reason);
        else
            ok = store->remove(service, account, &reason);
    }
    if (!ok) {
        if (reason.isEmpty())
            reason = QStringLiteral("The system keyring refused the change");
        fail(error, reason);
        // The account name only; never the value.
        EventLog::writeShared(QStringLiteral("error: couldn't store keychain item %1: %2").arg(account, reason));
    }
    return ok;
}

} // namespace doduvadiv
