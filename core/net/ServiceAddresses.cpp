#include "net/ServiceAddresses.h"

#include <QHash>
#include <QMutex>

namespace doduvadiv::ServiceAddresses {

namespace {
QMutex mutex;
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
    case Service::AccountServer:
        // Set by the account client once it is configured.
        return QString();
    }
    return QString();
}
} // namespace

QString address(Service service) {
    QMutexLocker lock(&mutex);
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
