#pragma once

#include <QString>
#include <QUrl>

namespace doduvadiv {

// Where users reach the team: the addresses the help screens, the tray menu
// and the feedback mail share, in one place.
namespace SupportAddresses {

// The support chat channel, opened in the browser.
inline const QString slackChannel = QStringLiteral("https://doduvadiv.app/slack");
// The support e-mail address.
inline const QString email = QStringLiteral("support@doduvadiv.app");
// The release notes ("Releases and what's new").
inline const QString releaseNotes = QStringLiteral("https://doduvadiv.app/releases");

// The support chat channel as an address, built once.
const QUrl &slackURL();

} // namespace SupportAddresses
} // namespace doduvadiv
