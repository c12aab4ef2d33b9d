/*
 * Parses the support chat address on first use and hands out that one QUrl.
 */
#include "model/settings/SupportAddresses.h"

#include "model/settings/AppVersion.h"

#include <QUrlQuery>

namespace doduvadiv::SupportAddresses {

const QUrl &slackURL() {
    static const QUrl url(slackChannel);
    return url;
}

} // namespace doduvadiv::SupportAddresses
