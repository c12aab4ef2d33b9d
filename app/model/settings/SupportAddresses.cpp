#include "model/settings/SupportAddresses.h"

#include "model/settings/AppVersion.h"

#include <QUrlQuery>

namespace doduvadiv::SupportAddresses {

const QUrl &slackURL() {
    static const QUrl url(slackChannel);
    return url;
}

QUrl feedbackURL() {
    QUrl url(QStringLiteral("mailto:") + email);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), AppVersion::feedbackSubject());
    url.setQuery(query);
    return url;
}

} // namespace doduvadiv::SupportAddresses
