/*
 * Builds a mailto URL whose subject carries the version and system, then hands it to the caller's
 * opener. Nothing is sent from here.
 */
#include "model/settings/Feedback.h"

#include "model/settings/AppVersion.h"
#include "model/settings/SupportAddresses.h"

#include "base/BundleInfo.h"

#include <QSysInfo>
#include <QUrlQuery>

namespace doduvadiv::Feedback {

QString subject(const QString &version, const QString &system) {
    return QStringLiteral("Doduvadiv feedback (%1, %2)").arg(version, system);
}

QUrl mail(const QString &address) {
    QUrl url(QStringLiteral("mailto:") + address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject(AppVersion::shortVersion(), QSysInfo::prettyProductName()));
    url.setQuery(query);
    return url;
}

bool compose(const std::function<bool(const QUrl &)> &open) {
    QString address = BundleInfo::forProgram(AppVersion::programDirectory()).supportAddress;
    if (address.isEmpty())
        address = SupportAddresses::email;
    const QUrl url = mail(address);
    // The opener is tested before it is called, because calling an empty std::function throws;
    // without an opener the result is simply false.
    return url.isValid() && open && open(url);
}

} // namespace doduvadiv::Feedback
