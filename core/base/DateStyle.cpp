#include "base/DateStyle.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

namespace doduvadiv::DateStyle {

namespace {
// The locale's long date pattern with its weekday taken out.
QString longPatternWithoutWeekday() {
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|[,\\s]*d{4}"));
    QString pattern = QLocale().dateFormat(QLocale::LongFormat);
    pattern.remove(weekday);
    return pattern.trimmed();
}
} // namespace

QString qtPattern(const QString &icuPattern) {
    QString out;
    out.reserve(icuPattern.size() + 4);
    bool quoted = false;
    for (qsizetype i = 0; i < icuPattern.size(); ++i) {
        const QChar c = icuPattern.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
        } else if (quoted) {
            out += c;
        } else if (c == QLatin1Char('E')) {
            qsizetype run = 1;
            while (i + 1 < icuPattern.size() && icuPattern.at(i + 1) == QLatin1Char('E')) {
                ++run;
                ++i;
            }
            out += run >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
        } else if (c == QLatin1Char('a')) {
            out += QStringLiteral("AP");
        } else {
            out += c;
        }
    }
    return out;
}

QString formatted(const QDateTime &date, const QString &icuPattern) {
    return QLocale().toString(date.toLocalTime(), qtPattern(icuPattern));
}

QString abbreviated(const QDateTime &date) {
    QString pattern = longPatternWithoutWeekday();
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return QLocale().toString(date.toLocalTime().date(), pattern);
}

QString longDate(const QDateTime &date) {
    return QLocale().toString(date.toLocalTime().date(), longPatternWithoutWeekday());
}

QString shortTime(const QTime &time) {
    // Hour and minute: some locales (C, the default of a bare session, among them) carry seconds in the short form.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    const QLocale locale;
    const QString format = locale.timeFormat(QLocale::ShortFormat).remove(seconds);
    return locale.toString(time, format);
}

QString shortTime(const QDateTime &date) { return shortTime(date.toLocalTime().time()); }

QString abbreviatedWithTime(const QDateTime &date) {
    return abbreviated(date) + QStringLiteral(", ") + shortTime(date);
}

} // namespace doduvadiv::DateStyle

// ICU after Qt: its headers define nothing Qt's keywords meet.
#include <algorithm>
#include <cstdlib>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <QElapsedTimer>

#include <memory>

namespace doduvadiv::DateStyle {

namespace {
// Building a formatter loads the locale's data: rows bound by the hundred ask
// in one locale, so each thread keeps the last one it built.
const icu::RelativeDateTimeFormatter *relativeFormatter(const QString &localeName) {
    struct Cached {
        QString name;
        std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
    };
    thread_local Cached cached;
    if (cached.formatter && cached.name == localeName)
        return cached.formatter.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(QString(localeName).replace(QLatin1Char('-'), QLatin1Char('_')).toUtf8().constData());
    auto formatter = std::make_unique<icu::RelativeDateTimeFormatter>(locale, nullptr, UDAT_STYLE_LONG,
                                                                      UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return nullptr;
    cached = {localeName, std::move(formatter)};
    return cached.formatter.get();
}

// The system's zone, made again only when its name changes: making one copies
// the zone's rules, and rows ask for it by the hundred. Asking for the name
// looks at the zone file each time, so that is done at most once a second
// while TZ stays as it was (a change of TZ shows at once).
QTimeZone systemZone() {
    constexpr qint64 fileCheckMs = 1000;
    thread_local QByteArray id;
    thread_local QByteArray tz;
    thread_local QTimeZone zone;
    thread_local QElapsedTimer checked;
    const QByteArray env = qgetenv("TZ");
    if (zone.isValid() && env == tz && checked.isValid() && checked.elapsed() < fileCheckMs)
        return zone;
    tz = env;
    checked.start();
    const QByteArray current = QTimeZone::systemTimeZoneId();
    if (current != id || !zone.isValid()) {
        zone = QTimeZone::systemTimeZone();
        id = current;
    }
    return zone;
}
} // namespace

RelativeUnit relativeUnit(const QDateTime &date, const QDateTime &now, const QTimeZone &zone) {
    using Unit = RelativeUnit::Unit;
    if (!date.isValid() || !now.isValid())
        return {};
    const bool past = date < now;
    const QDateTime from = (past ? date : now).toTimeZone(zone);
    const QDateTime to = (past ? now : date).toTimeZone(zone);
    const int sign = past ? -1 : 1;
    // Whole calendar units from `from` towards `to`, largest first: the most
    // steps of a unit that stay at or before `to`. Counted on from the
    // calendar's estimate, not one step at a time (a step is a zone
    // conversion, and three weeks took 21 of them on every list row).
    QDateTime at = from;
    auto count = [&](auto step, qint64 estimate) {
        qint64 n = std::max<qint64>(0, estimate);
        while (n > 0 && step(at, n) > to)
            --n;
        while (step(at, n + 1) <= to)
            ++n;
        at = step(at, n);
        return n;
    };
    const QDate end = to.date();
    const qint64 years =
        count([](const QDateTime &d, qint64 n) { return d.addYears(int(n)); }, end.year() - at.date().year());
    if (years)
        return {Unit::Year, sign * years};
    const qint64 months = count([](const QDateTime &d, qint64 n) { return d.addMonths(int(n)); },
                                (end.year() - at.date().year()) * 12 + end.month() - at.date().month());
    if (months)
        return {Unit::Month, sign * months};
    const qint64 days = count([](const QDateTime &d, qint64 n) { return d.addDays(n); }, at.date().daysTo(end));
    if (days >= 7)
        return {Unit::Week, sign * (days / 7)};
    if (days)
        return {Unit::Day, sign * days};
    const qint64 seconds = at.secsTo(to);
    if (seconds >= 3600)
        return {Unit::Hour, sign * (seconds / 3600)};
    if (seconds >= 60)
        return {Unit::Minute, sign * (seconds / 60)};
    if (seconds > 0)
        return {Unit::Second, sign * seconds};
    return {};
}

QString relativeNamed(const QDateTime &date, const QDateTime &now, const QTimeZone &zone) {
    using Unit = RelativeUnit::Unit;
    const RelativeUnit r = relativeUnit(date, now, zone);
    const QString localeName = QLocale().bcp47Name();
    // Lists ask for the same few phrases row after row; formatting one costs more than the rest.
    struct Phrases {
        QString localeName;
        QHash<QPair<int, qint64>, QString> byUnit;
    };
    thread_local Phrases phrases;
    if (phrases.localeName != localeName || phrases.byUnit.size() > 256)
        phrases = {localeName, {}};
    const QPair<int, qint64> key(int(r.unit), r.value);
    if (const auto it = phrases.byUnit.constFind(key); it != phrases.byUnit.constEnd())
        return *it;
    const icu::RelativeDateTimeFormatter *formatter = relativeFormatter(localeName);
    if (!formatter)
        return QLocale().toString(date.toTimeZone(zone).date(), QLocale::ShortFormat);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    const UDateDirection direction = r.value < 0 ? UDAT_DIRECTION_LAST : UDAT_DIRECTION_NEXT;
    if (r.unit == Unit::Now) {
        formatter->format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
    } else if (std::abs(r.value) == 1 && r.unit >= Unit::Day) {
        const UDateAbsoluteUnit unit = r.unit == Unit::Day    ? UDAT_ABSOLUTE_DAY
                                       : r.unit == Unit::Week ? UDAT_ABSOLUTE_WEEK
                                       : r.unit == Unit::Month ? UDAT_ABSOLUTE_MONTH
                                                               : UDAT_ABSOLUTE_YEAR;
        formatter->format(direction, unit, out, status);
    } else {
        const UDateRelativeUnit unit = r.unit == Unit::Second   ? UDAT_RELATIVE_SECONDS
                                       : r.unit == Unit::Minute ? UDAT_RELATIVE_MINUTES
                                       : r.unit == Unit::Hour   ? UDAT_RELATIVE_HOURS
                                       : r.unit == Unit::Day    ? UDAT_RELATIVE_DAYS
                                       : r.unit == Unit::Week   ? UDAT_RELATIVE_WEEKS
                                       : r.unit == Unit::Month  ? UDAT_RELATIVE_MONTHS
                                                                : UDAT_RELATIVE_YEARS;
        formatter->format(double(std::abs(r.value)), direction, unit, out, status);
    }
    if (U_FAILURE(status))
        return QLocale().toString(date.toTimeZone(zone).date(), QLocale::ShortFormat);
    const QString phrase(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
    phrases.byUnit.insert(key, phrase);
    return phrase;
}

QString relativeNamed(const QDateTime &date, const QDateTime &now) { return relativeNamed(date, now, systemZone()); }

} // namespace doduvadiv::DateStyle
