#pragma once

#include <QString>

namespace doduvadiv {

// Display formats shared by the panel and the meeting screens: a meeting's
// length, a time within a meeting, and the symbol of a meeting's application.
namespace Format {

// Whole minutes: "<1 min", "7 min", "1 h 2 min".
QString duration(double seconds);
// "m:ss" below an hour, else "h:mm:ss" (hours not wrapped at 24).
QString clock(double seconds);
// The symbol name for a meeting's application ("zoom" → "video"; anything unknown → "globe").
QString appSymbol(const QString &app);

// The symbol of three four-pointed stars, used for the sample meeting and the chat.
inline const QString sparkles = QStringLiteral("sparkles");

} // namespace Format

} // namespace doduvadiv
