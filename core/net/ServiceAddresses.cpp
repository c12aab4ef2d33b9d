/*
 * Answers which base address a service is reached at, looking first in a table of overrides and
 * then at the built-in addresses. One mutex guards the table, so addresses may be read and changed
 * from different threads.
 */
#include "net/ServiceAddresses.h"

#include <QHash>
#include <QMutex>

#ifndef DODUVADIV_ACCOUNT_SERVER_URL
#define DODUVADIV_ACCOUNT_SERVER_URL ""
#endif

namespace doduvadiv::ServiceAddresses {

namespace {
QMutex mutex;
// The map is created on first use; callers must hold the mutex while they use the reference.
QHash<int, QString> &overrides() {
    static QHash<int, QString> map;
    return map;
}
QString publicAddress(Service service) {
    switch (service) {
    case Service::OpenAI:
        return QStringLiteral("https://api.openai.com/v1");
    case Service::Gemini:
        return QStringLiteral("https://generativelanguage.googleapis.com/v1beta");
    case Service::Anthropic:
        return QStringLiteral("https://api.anthropic.com");
    case Service::AccountServer: {
        // Read once: the environment's value as it is (an empty one too),
        // else the address the build was configured with (none by default).
        static const QString server = qEnvironmentVariableIsSet("DODUVADIV_ACCOUNT_SERVER")
                                          ? qEnvironmentVariable("DODUVADIV_ACCOUNT_SERVER")
                                          : QStringLiteral(DODUVADIV_ACCOUNT_SERVER_URL);
        return server;
    }
    }
    // Reached only by a value outside the enumeration.
    return QString();
}
} // namespace

QString address(Service service) {
    QMutexLocker lock(&mutex);
    // A missing entry gives an empty text, which selects the public address; setOverride() never
    // stores an empty one.
    const QString value = overrides().value(int(service));
    return value.isEmpty() ? publicAddress(service) : value;
}

void setOverride(Service service, const QString &address) {
    QMutexLocker lock(&mutex);
    if (address.isEmpty())
        overrides().remove(int(service));
    else
        overrides().insert(int(service), address);
}

} // namespace doduvadiv::ServiceAddresses
