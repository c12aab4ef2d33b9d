#pragma once

#include "base/Notifier.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace doduvadiv {

// What the settings screen and the briefing announcement need around local
// notifications: the body of a briefing's notification, the permission
// check and the desktop's notification settings. Main thread.
namespace AppNotifications {

// Bodies longer than this many characters are cut.
inline constexpr qsizetype bodyLimit = 220;

// The body of a briefing's notification from its parts: "With …." (the
// names as a list in the user's locale), "You owe: …", "Be ready for: …"
// and, while fewer than two sentences stand, "Last time: …".
QString notificationBody(const QStringList &names, const std::optional<QString> &youOwe,
                         const std::optional<QString> &beReadyFor, const std::optional<QString> &lastTime);

// True when notifications can be shown, absent otherwise (there is no
// refusal to read on this desktop). Never asks for anything.
QCoro::Task<std::optional<bool>> checkNotifications(std::shared_ptr<Notifier> notifier);

// The desktop's notification settings as a command line, chosen by
// XDG_CURRENT_DESKTOP; absent when that desktop's program is not on PATH
// (`findProgram` gives a program's path or an empty text).
std::optional<QStringList> settingsCommand(const QString &currentDesktop,
                                           const std::function<QString(const QString &)> &findProgram);
// Starts that command; false when there is none.
bool openNotificationSettings();

} // namespace AppNotifications
} // namespace doduvadiv
