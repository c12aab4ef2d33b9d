/*
 * Tests a link's scheme, then hands it to a replaceable opener or, when none is set, to
 * QDesktopServices.
 */
#include "widgets/LinkOpener.h"

#include <QDesktopServices>

namespace doduvadiv::app {

namespace {
LinkOpener::Opener &currentOpener() {
    static LinkOpener::Opener opener;
    return opener;
}
} // namespace

bool LinkOpener::isAllowed(const QUrl &url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto link keeps its address in the path and has no host, so it needs a test of its own.
    if (scheme == QStringLiteral("mailto"))
        return !url.path().isEmpty();
    return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url.host().isEmpty();
}

bool LinkOpener::open(const QUrl &url) {
    if (!isAllowed(url))
        return false;
    if (const Opener &opener = currentOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void LinkOpener::setOpener(Opener opener) { currentOpener() = std::move(opener); }

} // namespace doduvadiv::app
