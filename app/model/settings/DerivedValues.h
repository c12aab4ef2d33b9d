#pragma once

#include "calendar/CalendarService.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace doduvadiv {

// Small values computed from the model's settings and state at every read.
namespace DerivedValues {

// The application language's code: the first of the user's UI languages
// ("de", "pt-BR"), "en" when there is none.
QString appLanguage();

// The English name of the language model replies must be written in, or
// none: only when replies follow the app language and that is not English.
std::optional<QString> replyLanguage(bool aiFollowsAppLanguage, const QString &appLanguageCode);

// The user's background for answer drafts, with what past meetings taught
// about the query when the memory has anything relevant.
QString answerBackground(const QString &background, const QString &digest);
inline const QString pastMeetingsHeading = QStringLiteral("\n\nFROM PAST MEETINGS (most relevant first):\n");

// Calendar accounts the user classified as a whole: every calendar of the
// account has an entry in `calendarKinds` and all agree. Keyed by the
// lower-cased account name; a later account of the same name wins.
QHash<QString, bool> accountKinds(const std::vector<CalendarService::Account> &accounts,
                                  const QHash<QString, bool> &calendarKinds);

} // namespace DerivedValues
} // namespace doduvadiv
