/*
 * Turns lengths and positions in seconds, and application names, into what the screens show. Both
 * time formats go through wholeSeconds first, so they drop fractions and show negative or NaN
 * input as zero.
 */
#include "model/meetings/Format.h"

#include <QHash>
#include <cmath>

namespace doduvadiv::Format {

namespace {
// Whole seconds, clamped to 0…2^53 before the cast: a cast out of range (or of
// NaN) is undefined, and callers may pass anything a clock difference gives.
qint64 wholeSeconds(double seconds) {
    constexpr double limit = 9007199254740992.0; // 2^53
    // Written as a negation because every comparison with NaN is false; `seconds <= 0` would let
    // NaN through.
    if (!(seconds > 0)) // negative, zero, NaN
        return 0;
    return qint64(std::trunc(std::min(seconds, limit)));
}
} // namespace

QString duration(double seconds) {
    // Rounds down: 119 s gives "1 min", and 3720 s is 62 minutes, shown as "1 h 2 min".
    const qint64 m = wholeSeconds(seconds) / 60;
    if (m < 1)
        return QStringLiteral("<1 min");
    if (m <= 59)
        return QString::number(m) + QStringLiteral(" min");
    return QString::number(m / 60) + QStringLiteral(" h ") + QString::number(m % 60) + QStringLiteral(" min");
}

QString clock(double seconds) {
    const qint64 s = wholeSeconds(seconds);
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    // For 3725 s: 1 hour, 62 % 60 = 2 minutes and 5 seconds, so "1:02:05".
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
}

QString appSymbol(const QString &app) {
    // Keys must be lower case, because the name is lowered before the look-up.
    static const QHash<QString, QString> symbols = {
        {QStringLiteral("zoom"), QStringLiteral("video")},
        {QStringLiteral("teams"), QStringLiteral("person.3")},
        {QStringLiteral("webex"), QStringLiteral("person.3")},
        {QStringLiteral("slack"), QStringLiteral("number")},
        {QStringLiteral("facetime"), QStringLiteral("video.fill")},
        {QStringLiteral("granola"), QStringLiteral("note.text")},
        {QStringLiteral("replay"), QStringLiteral("play.circle")},
        {QStringLiteral("sample"), sparkles},
        {QStringLiteral("manual"), QStringLiteral("mic")},
    };
    return symbols.value(app.toLower(), QStringLiteral("globe"));
}

} // namespace doduvadiv::Format
