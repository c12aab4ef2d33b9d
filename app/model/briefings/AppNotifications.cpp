/*
 * Composes the text of a briefing notification, reports whether notifications can be shown and
 * opens the desktop's notification settings. The functions share no state: settingsCommand gets
 * the desktop name and the program lookup as arguments, and openNotificationSettings passes it the
 * real environment and PATH.
 */
#include "model/briefings/AppNotifications.h"

#include "base/Text.h"

#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

namespace doduvadiv::AppNotifications {

namespace {
bool present(const std::optional<QString> &line) { return line && !Text::isBlank(*line); }
} // namespace

QString notificationBody(const QStringList &names, const std::optional<QString> &youOwe,
                         const std::optional<QString> &beReadyFor, const std::optional<QString> &lastTime) {
    QStringList sentences;
    if (!names.isEmpty())
        sentences.append(QStringLiteral("With ") + QLocale().createSeparatedList(names) + QLatin1Char('.'));
    if (present(youOwe))
        sentences.append(QStringLiteral("You owe: ") + *youOwe);
    if (present(beReadyFor))
        sentences.append(QStringLiteral("Be ready for: ") + *beReadyFor);
    // With names and a debt present two sentences stand and this one is dropped; with names alone
    // it becomes the second.
    if (present(lastTime) && sentences.size() < 2)
        sentences.append(QStringLiteral("Last time: ") + *lastTime);
    const QString text = sentences.join(QLatin1Char(' '));
    if (text.isEmpty())
        return QStringLiteral("Your briefing is ready.");
    if (Text::characterCount(text) <= bodyLimit)
        return text;
    // At most 217 characters plus the ellipsis, so a cut body stays within the limit.
    return Text::prefix(text, bodyLimit - 3) + QStringLiteral("…");
}

QCoro::Task<std::optional<bool>> checkNotifications(std::shared_ptr<Notifier> notifier) {
    if (!notifier)
        co_return std::nullopt;
    const bool available = co_await notifier->available();
    co_return available ? std::optional<bool>(true) : std::nullopt;
}

std::optional<QStringList> settingsCommand(const QString &currentDesktop,
                                           const std::function<QString(const QString &)> &findProgram) {
    // XDG_CURRENT_DESKTOP is a colon-separated list, most specific first.
    for (const QString &desktop : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // "ubuntu:GNOME" passes over its first entry and matches on the second; letter case
        // doesn't matter.
        const QString name = desktop.trimmed().toUpper();
        QStringList command;
        if (name == QLatin1String("GNOME") || name == QLatin1String("UNITY") || name == QLatin1String("BUDGIE"))
            command = {QStringLiteral("gnome-control-center"), QStringLiteral("notifications")};
        else if (name == QLatin1String("KDE"))
            command = {QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")};
        else
            continue;
        const QString program = findProgram(command.first());
        // The first recognised desktop decides: when its program is missing, later entries aren't
        // tried.
        if (program.isEmpty())
            return std::nullopt;
        command[0] = program;
        return command;
    }
    return std::nullopt;
}

bool openNotificationSettings() {
    const std::optional<QStringList> command =
        settingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                        [](const QString &program) { return QStandardPaths::findExecutable(program); });
    if (!command)
        return false;
    // Detached, so the settings window can outlive this process; true says no more than that the
    // program started.
    return QProcess::startDetached(command->first(), command->mid(1));
}

} // namespace doduvadiv::AppNotifications
