#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace doduvadiv {

// The feedback mail of the tray, the About tab and the help card.
namespace Feedback {

// "Doduvadiv feedback (<version>, <system>)".
QString subject(const QString &version, const QString &system);
// A new message to `address` with that subject for the running copy and system.
QUrl mail(const QString &address);
// Hands the mail to the user's mail program through `open`; the address is
// the installation's support address, else the project's. False when it
// could not be formed or opened.
bool compose(const std::function<bool(const QUrl &)> &open);

} // namespace Feedback
} // namespace doduvadiv
