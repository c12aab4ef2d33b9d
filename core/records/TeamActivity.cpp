/*
 * Writes the notification choices as five JSON booleans and reads them back from bytes, accepting
 * only a complete set.
 */
#include "records/TeamActivity.h"

#include <QJsonDocument>

namespace doduvadiv {

QJsonObject TeamActivity::NotifyPrefs::toJson() const {
    return QJsonObject{{QStringLiteral("mentions"), mentions},
                       {QStringLiteral("comments"), comments},
                       {QStringLiteral("assignments"), assignments},
                       {QStringLiteral("done"), done},
                       {QStringLiteral("guides"), guides}};
}

std::optional<TeamActivity::NotifyPrefs> TeamActivity::NotifyPrefs::fromData(const QByteArray &data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    NotifyPrefs prefs;
    // Flags and keys are paired by position; a new flag goes at the same place in both, with the
    // loop's bound raised to match.
    bool *const flags[] = {&prefs.mentions, &prefs.comments, &prefs.assignments, &prefs.done, &prefs.guides};
    const char *const keys[] = {"mentions", "comments", "assignments", "done", "guides"};
    for (int i = 0; i < 5; ++i) {
        const QJsonValue v = o.value(QLatin1String(keys[i]));
        // A missing key gives an undefined value, which is no boolean, so one absent flag rejects
        // the whole set.
        if (!v.isBool())
            return std::nullopt;
        *flags[i] = v.toBool();
    }
    return prefs;
}

} // namespace doduvadiv
