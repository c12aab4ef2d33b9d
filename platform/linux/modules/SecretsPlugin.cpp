// The keyring module: the Secret Service through libsecret (and GIO),
// loaded by the program with its first read or write of a secret.
#include "Backends.h"
#include "SecretServiceStore.h"

#include <QObject>

namespace doduvadiv {

class SecretsPlugin : public QObject, public SecretBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DODUVADIV_SECRET_BACKEND_IID)
    Q_INTERFACES(doduvadiv::SecretBackend)

public:
    std::unique_ptr<SecretStore> makeSecretStore() override { return std::make_unique<platform::SecretServiceStore>(); }
};

} // namespace doduvadiv

#include "SecretsPlugin.moc"
