/*
 * Reads a link into a kind with one payload, a meeting id or a sign-in code, and then acts on it.
 * What parse does not recognise becomes a default Link of kind Other, so open can switch on the
 * kind without testing the link again.
 */
#include "host/AppLinks.h"

#include "model/AppModel.h"

#include "base/JSON.h"

#include <QUrlQuery>

namespace doduvadiv {

AppLinks::Link AppLinks::parse(const QUrl &url) {
    if (!url.isValid() || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0)
        return {};
    const QString host = url.host().toLower();
    if (host == QLatin1String("meeting")) {
        // Takes what follows the last slash: "/a/<UUID>" reads the same as "/<UUID>".
        const QString last = url.path().section(QLatin1Char('/'), -1);
        if (const auto id = JSON::normalizedUUID(last))
            return {Kind::Meeting, *id, {}};
        return {};
    }
    if (host == QLatin1String("sso")) {
        // The first item named exactly "code"; without one the link is nothing.
        for (const auto &[name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            if (name == QLatin1String("code"))
                return {Kind::SignIn, {}, value};
        return {};
    }
    return {};
}

bool AppLinks::isAppLink(const QString &argument) {
    // The colon belongs to the test, so a longer word that merely begins with the scheme does not
    // match.
    return argument.startsWith(scheme + QLatin1Char(':'), Qt::CaseInsensitive);
}

void AppLinks::open(AppModel &model, const QUrl &url) {
    const Link link = parse(url);
    switch (link.kind) {
    case Kind::Meeting:
        model.mainWindow().show(link.meetingID);
        return;
    case Kind::SignIn:
        model.browserSignIn()->handBack(link.code);
        return;
    case Kind::Other:
        return;
    }
}

} // namespace doduvadiv
