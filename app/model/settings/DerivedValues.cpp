/*
 * Computes small values from the arguments and the system locale and keeps no state, so a changed
 * setting shows at the next read.
 */
#include "model/settings/DerivedValues.h"

#include <QLocale>
#include <QSet>

namespace doduvadiv::DerivedValues {

QString appLanguage() {
    const QStringList languages = QLocale::system().uiLanguages();
    // "C" is the locale of a system without a language set, not a language code.
    if (languages.isEmpty() || languages.first().isEmpty() || languages.first() == QLatin1String("C"))
        return QStringLiteral("en");
    return languages.first();
}

std::optional<QString> replyLanguage(bool aiFollowsAppLanguage, const QString &code) {
    // The prefix test covers regional codes too: "en-GB" gives none, just as "en" does.
    if (!aiFollowsAppLanguage || code.startsWith(QLatin1String("en")))
        return std::nullopt;
    const QLocale locale(code);
    // QLocale falls back to C for a code it does not know: then the code itself.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return code;
    // For "de-AT" this gives "German"; the region is dropped.
    const QString name = QLocale::languageToString(locale.language());
    return name.isEmpty() ? code : name;
}

QString answerBackground(const QString &background, const QString &digest) {
    if (digest.isEmpty())
        return background;
    return background + pastMeetingsHeading + digest;
}

QHash<QString, bool> accountKinds(const std::vector<CalendarService::Account> &accounts,
                                  const QHash<QString, bool> &calendarKinds) {
    QHash<QString, bool> result;
    for (const CalendarService::Account &account : accounts) {
        QSet<bool> flags;
        bool everyCalendarClassified = true;
        for (const CalendarService::Calendar &calendar : account.calendars) {
            const auto it = calendarKinds.find(calendar.id);
            if (it == calendarKinds.end())
                everyCalendarClassified = false;
            else
                flags.insert(it.value());
        }
        const QString name = account.account.toLower();
        // Flags {true} enter the result, while {true, false} or an account without calendars (no
        // flags) do not. Only a classified account overwrites an earlier one of the same name, so
        // a later mixed one leaves that entry standing.
        if (flags.size() == 1 && everyCalendarClassified)
            result.insert(name, *flags.begin()); // a later account of the same name wins
    }
    return result;
}

} // namespace doduvadiv::DerivedValues
