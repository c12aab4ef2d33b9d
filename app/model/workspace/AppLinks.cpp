/*
 * Turns a link with the app's scheme into a kind and, for meetings, an id, then acts on it.
 * Anything not recognised becomes the default link, which open() ignores.
 */
#include "model/workspace/AppLinks.h"

#include "model/AppModel.h"

#include "base/JSON.h"

namespace doduvadiv {

AppLinks::Link AppLinks::parse(const QUrl &url) {
    if (!url.isValid() || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0)
        return {};
    const QString host = url.host().toLower();
    if (host == QLatin1String("meeting")) {
        // Only the last path segment counts, so /a/ID gives ID; a trailing slash gives an empty
        // one.
        const QString last = url.path().section(QLatin1Char('/'), -1);
        if (const auto id = JSON::normalizedUUID(last))
            return {Kind::Meeting, *id};
        return {};
    }
    if (host == QLatin1String("sso"))
        return {Kind::SignIn, {}};
    return {};
}

// Looks only at the prefix, so a match may still parse to nothing usable.
bool AppLinks::isAppLink(const QString &argument) {
    return argument.startsWith(scheme + QLatin1Char(':'), Qt::CaseInsensitive);
}

void AppLinks::open(AppModel &model, const QUrl &url, bool signInPending) {
    const Link link = parse(url);
    switch (link.kind) {
    case Kind::Meeting:
        model.mainWindow().show(link.meetingID);
        return;
    case Kind::SignIn:
        // The code is never written to the log.
        if (!signInPending)
            model.log().write(QStringLiteral("link: ignored a sign-in link, no sign-in was started here"));
        return;
    case Kind::Other:
        return;
    }
}

} // namespace doduvadiv
