/*
 * Turns loose due words into the start of a day and picks a morning on which to remind about it.
 * The parser tries fixed phrases and weekday names first, where the first hit wins, and hands the
 * rest to the date detector, which runs several patterns and keeps the leftmost valid match.
 * Detected dates far from the reference are moved to its year or the next, then cut to the start
 * of the day. Day arithmetic depends on the calendar passed in, whose time zone decides which day
 * a moment belongs to.
 */
#include "records/DueDate.h"

#include "base/Keywords.h"
#include "base/Text.h"

#include <QRegularExpression>
#include <QStringList>
#include <QHash>
#include <algorithm>
#include <array>
#include <memory>
#include <cmath>

namespace doduvadiv::DueDate {

// ---- calendar -------------------------------------------------------------------

QDateTime Calendar::startOfDay(const QDateTime &moment) const {
    // Asking the date for its start, instead of setting 00:00, gives the first existing moment on
    // days whose midnight is skipped by a clock change.
    return moment.toTimeZone(timeZone).date().startOfDay(timeZone);
}

int Calendar::weekday(const QDateTime &moment) const {
    // Qt counts Monday as 1 and Sunday as 7, so Sunday becomes 7 % 7 + 1 = 1, Monday 2 and
    // Saturday 7.
    return moment.toTimeZone(timeZone).date().dayOfWeek() % 7 + 1;
}

bool Calendar::isWeekend(const QDateTime &moment) const {
    // With working days from Sunday to Thursday, for example, Friday and Saturday are the weekend.
    return !locale.weekdays().contains(Qt::DayOfWeek(moment.toTimeZone(timeZone).date().dayOfWeek()));
}

QDateTime Calendar::addDays(const QDateTime &dayStart, int n) const {
    // Counts calendar days, not blocks of 24 hours, so a day of 23 or 25 hours still leads to a
    // day start.
    return dayStart.toTimeZone(timeZone).date().addDays(n).startOfDay(timeZone);
}

namespace {

// Index 0 is Sunday, so index + 1 is the calendar's weekday number. Both tables have to keep this
// order.
const std::array<const char *, 7> kWeekdays{"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
const std::array<const char *, 7> kWeekdaysShort{"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

std::optional<QDateTime> valid(const QDateTime &d) {
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// ---- the date detector ----------------------------------------------------------

struct Found {
    // A negative start means nothing has been found yet.
    qsizetype start = -1;
    qsizetype length = 0;
    QDate date;
};

void consider(Found &best, qsizetype start, qsizetype length, const QDate &date) {
    // Callers may build a date from whatever digits matched: 13/45 gives an invalid date and adds
    // no candidate. The earliest start wins, then the longer match; on a full tie the candidate
    // offered first stays.
    if (!date.isValid())
        return;
    if (best.start < 0 || start < best.start || (start == best.start && length > best.length))
        best = {start, length, date};
}

QRegularExpression insensitive(const QString &pattern) {
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
}

// Month names in English and in the calendar's language, longest first so the
// alternation never stops at a prefix.
struct Months {
    QStringList names;                  // alternation entries, escaped
    QHash<QString, int> numberOfName;   // lower-cased name → 1…12
};

Months monthsFor(const QLocale &locale) {
    static const std::array<const char *, 12> english{"january", "february", "march",     "april",   "may",      "june",
                                                      "july",    "august",   "september", "october", "november", "december"};
    Months m;
    auto add = [&](const QString &name, int month) {
        // Dots are removed because the patterns allow for one after the name themselves. A name
        // already in the table keeps its first month, and names under three characters are left
        // out.
        const QString lower = name.toLower().remove(QLatin1Char('.'));
        if (lower.size() < 3 || m.numberOfName.contains(lower))
            return;
        m.numberOfName.insert(lower, month);
    };
    for (int i = 0; i < 12; ++i) {
        add(QString::fromLatin1(english[size_t(i)]), i + 1);
        add(QString::fromLatin1(english[size_t(i)]).left(3), i + 1);
        for (auto format : {QLocale::LongFormat, QLocale::ShortFormat}) {
            add(locale.monthName(i + 1, format), i + 1);
            add(locale.standaloneMonthName(i + 1, format), i + 1);
        }
    }
    // Neither the full English name nor its first three letters covers this form.
    add(QStringLiteral("sept"), 9);
    QStringList keys = m.numberOfName.keys();
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &k : keys)
        m.names.append(QRegularExpression::escape(k));
    return m;
}

// Month-name patterns per language, built once per thread and locale.
struct MonthPatterns {
    Months months;
    QRegularExpression monthFirst; // March 5, Mar. 5th, 2026
    QRegularExpression dayFirst;   // 5 March, the 5th of March 2026
};

const MonthPatterns &monthPatternsFor(const QLocale &locale) {
    // Each thread has its own cache, so no lock is needed. The patterns sit behind shared pointers
    // and are not removed, so a returned reference stays good when the hash grows, but only until
    // its thread ends.
    thread_local QHash<QString, std::shared_ptr<MonthPatterns>> cache;
    const QString key = locale.name();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return **it;
    auto p = std::make_shared<MonthPatterns>();
    p->months = monthsFor(locale);
    const QString monthAlt = QStringLiteral("(") + p->months.names.join(QLatin1Char('|')) + QStringLiteral(")");
    // The guards refuse a letter or digit right next to the match: "dismay 5" does not contain May
    // 5, and "March 2026" is not read as March 20.
    p->monthFirst = insensitive(QStringLiteral("(?<![\\p{L}\\p{N}])") + monthAlt +
                                QStringLiteral("\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?(?![\\p{L}\\p{N}])(?:,?\\s+(\\d{4})(?!\\d))?"));
    // The guard after the name keeps "5 marbles" from being read as 5 March.
    p->dayFirst = insensitive(QStringLiteral("(?<![\\p{L}\\p{N}])(\\d{1,2})(?:st|nd|rd|th)?\\.?\\s+(?:of\\s+)?") + monthAlt +
                              QStringLiteral("(?![\\p{L}\\p{N}])\\.?(?:,?\\s+(\\d{4})(?!\\d))?"));
    cache.insert(key, p);
    return *p;
}

// Without digits the fallback is used; two digits count from 2000, so 26 becomes 2026, and four
// are taken as they stand.
int yearFrom(const QString &digits, int fallback) {
    if (digits.isEmpty())
        return fallback;
    const int y = digits.toInt();
    return digits.size() == 2 ? 2000 + y : y;
}

// Compares where day and month first appear in the short format: dd/MM/yyyy gives true, M/d/yy
// false. A format lacking either one counts as month first.
bool dayFirst(const QLocale &locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat).toLower();
    const qsizetype d = format.indexOf(QLatin1Char('d')), m = format.indexOf(QLatin1Char('m'));
    return d >= 0 && m >= 0 && d < m;
}

// The first three letters decide, so "tues", "weds" and "thurs" need no table of their own. 0
// marks an unknown name.
int weekdayNumber(const QString &name) {
    const QString n = name.toLower();
    for (int i = 0; i < 7; ++i)
        if (n.startsWith(QLatin1String(kWeekdaysShort[size_t(i)])))
            return i + 1;
    return 0;
}

} // namespace

// Each block below offers its matches to the same candidate, so a phrase late in the code can
// still win by standing earlier in the text. Block order matters only for matches of equal start
// and length.
std::optional<QDateTime> detectDate(const QString &text, const QDateTime &reference, const Calendar &calendar) {
    const QDate today = reference.toTimeZone(calendar.timeZone).date();
    const int thisYear = today.year();
    Found best;

    // 2026-03-05, 2026/3/5
    static const QRegularExpression iso(QStringLiteral("(?<!\\d)(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})(?!\\d)"));
    // The back-reference in the pattern demands the same separator twice, so 2026-03/05 does not
    // match.
    for (auto it = iso.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        consider(best, m.capturedStart(), m.capturedLength(),
                 QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt()));
    }

    // 3/5, 3/5/26, 05.03.2026 (dots: day first), 3-5-2026 (hyphens need a year)
    static const QRegularExpression numeric(
        QStringLiteral("(?<![\\d/.\\-])(\\d{1,2})([/.\\-])(\\d{1,2})(?:\\2(\\d{4}|\\d{2}))?(?![\\d/\\-]|\\.\\d)"));
    const bool localeDayFirst = dayFirst(calendar.locale);
    for (auto it = numeric.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        const QString sep = m.captured(2);
        // Without this a range such as "3-5" would be taken for a date.
        if (sep == QLatin1String("-") && m.captured(4).isEmpty())
            continue;
        const int a = m.captured(1).toInt(), b = m.captured(3).toInt();
        // In 05.03.2026 the dots make a = 5 the day and b = 3 the month in any locale, while 3/5
        // follows the locale's order.
        const bool df = sep == QLatin1String(".") || localeDayFirst;
        consider(best, m.capturedStart(), m.capturedLength(),
                 QDate(yearFrom(m.captured(4), thisYear), df ? b : a, df ? a : b));
    }

    // March 5, Mar. 5th, 2026 / 5 March / the 5th of March 2026
    const MonthPatterns &months = monthPatternsFor(calendar.locale);
    for (auto it = months.monthFirst.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        // The table's keys are lower-cased, so the match has to be too. A name not found gives
        // month 0, an invalid date that is then dropped.
        const int month = months.months.numberOfName.value(m.captured(1).toLower());
        consider(best, m.capturedStart(), m.capturedLength(),
                 QDate(yearFrom(m.captured(3), thisYear), month, m.captured(2).toInt()));
    }
    const QRegularExpression &dayFirstForm = months.dayFirst;
    for (auto it = dayFirstForm.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        const int month = months.months.numberOfName.value(m.captured(2).toLower());
        consider(best, m.capturedStart(), m.capturedLength(),
                 QDate(yearFrom(m.captured(3), thisYear), month, m.captured(1).toInt()));
    }

    // Relative words: today, tomorrow, the day after tomorrow, yesterday.
    static const QRegularExpression relative = insensitive(
        QStringLiteral("(?<![\\p{L}\\p{N}])(the\\s+day\\s+after\\s+tomorrow|day\\s+after\\s+tomorrow|tomorrow|today|"
                       "tonight|yesterday)(?![\\p{L}\\p{N}])"));
    for (auto it = relative.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        const QString w = m.captured(1).toLower();
        int n = 0;
        // Both forms of "day after tomorrow" contain "after"; "today" and "tonight" keep 0.
        if (w.contains(QLatin1String("after")))
            n = 2;
        else if (w == QLatin1String("tomorrow"))
            n = 1;
        else if (w == QLatin1String("yesterday"))
            n = -1;
        consider(best, m.capturedStart(), m.capturedLength(), today.addDays(n));
    }

    // in 3 days, in two weeks
    static const QRegularExpression inSpan = insensitive(
        QStringLiteral("(?<![\\p{L}\\p{N}])in\\s+(\\d{1,3}|a|an|one|two|three|four|five|six|seven|eight|nine|ten)\\s+"
                       "(day|days|week|weeks|month|months)(?![\\p{L}\\p{N}])"));
    // A word's position is its number: "three" is at 3. "a" takes position 0 and is corrected to 1
    // below, and digits are not in the list, so they give -1.
    static const QStringList numberWords{"a", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
    for (auto it = inSpan.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        const QString count = m.captured(1).toLower();
        int n = count == QLatin1String("an") ? 1 : numberWords.indexOf(count);
        // This test comes before digits are converted, so "in 0 days" still means today.
        if (n == 0)
            n = 1;
        if (n < 0)
            n = count.toInt();
        const QString unit = m.captured(2).toLower();
        // Months differ in length, and Qt settles on the last valid day: one month after 31
        // January is the last day of February.
        QDate d = unit.startsWith(QLatin1String("day"))    ? today.addDays(n)
                  : unit.startsWith(QLatin1String("week")) ? today.addDays(7 * n)
                                                           : today.addMonths(n);
        consider(best, m.capturedStart(), m.capturedLength(), d);
    }

    // next week, next month
    static const QRegularExpression nextSpan =
        insensitive(QStringLiteral("(?<![\\p{L}\\p{N}])next\\s+(week|month)(?![\\p{L}\\p{N}])"));
    for (auto it = nextSpan.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        QDate d;
        if (m.captured(1).toLower() == QLatin1String("week")) {
            // On a Wednesday (3) this is (8 - 3) % 7 = 5 days. A Monday gives 0, which becomes a
            // full week.
            int n = (8 - today.dayOfWeek()) % 7; // days to the next Monday
            d = today.addDays(n == 0 ? 7 : n);
        } else {
            // Moving the month first carries December over into January of the following year.
            const QDate next = today.addMonths(1);
            d = QDate(next.year(), next.month(), 1);
        }
        consider(best, m.capturedStart(), m.capturedLength(), d);
    }

    // Weekdays, also the shortened forms people write (tues, thurs, weds).
    static const QRegularExpression weekday = insensitive(
        QStringLiteral("(?<![\\p{L}\\p{N}])(next\\s+|this\\s+)?(sunday|sun|monday|mon|tuesday|tues|tue|wednesday|weds|wed|"
                       "thursday|thurs|thur|thu|friday|fri|saturday|sat)\\.?(?![\\p{L}\\p{N}])"));
    for (auto it = weekday.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        const int target = weekdayNumber(m.captured(2));
        // Uses the numbering with Sunday as 1. From Friday (6) to Tuesday (3) it is (3 - 6 + 7) %
        // 7 = 4 days. Naming today's weekday means today unless "next" precedes it; for other
        // weekdays "next" changes nothing.
        const int current = today.dayOfWeek() % 7 + 1;
        int n = (target - current + 7) % 7;
        if (n == 0 && m.captured(1).trimmed().toLower() == QLatin1String("next"))
            n = 7;
        consider(best, m.capturedStart(), m.capturedLength(), today.addDays(n));
    }

    if (best.start < 0)
        return std::nullopt;
    // Noon keeps the moment well inside its day whatever the clock does.
    return valid(QDateTime(best.date, QTime(12, 0), calendar.timeZone));
}

std::optional<QDateTime> parse(const std::optional<QString> &text, const QDateTime &reference, const Calendar &calendar) {
    if (!text)
        return std::nullopt;
    const QString t = Text::trimmedPunctuation(text->toLower());
    if (t.isEmpty())
        return std::nullopt;
    // Single words are looked up in this set, while phrases of several words are searched for in
    // t.
    const QSet<QString> words = Keywords::words(t, {.minCharacters = 1, .numbers = false, .stopWords = false});
    const QDateTime start = calendar.startOfDay(reference);
    auto plus = [&](int n) { return valid(calendar.addDays(start, n)); };

    // The order of the tests settles mixed texts: "today or tomorrow" means today.
    if (words.contains(QStringLiteral("today")) || words.contains(QStringLiteral("tonight")) ||
        words.contains(QStringLiteral("eod")) || words.contains(QStringLiteral("asap")))
        return valid(start);
    if (t.contains(QLatin1String("end of day")) || t.contains(QLatin1String("end of the day")))
        return valid(start);
    if (words.contains(QStringLiteral("tomorrow")))
        return plus(1);
    const int wd = calendar.weekday(start);
    // The week ends on Friday (6). Monday (2) gives (13 - 2) % 7 = 4 days, Friday 0, and Saturday
    // (7) gives 6, the coming Friday. Unlike the other phrases, "this week" has to be the whole
    // text.
    if (t.contains(QLatin1String("end of week")) || t.contains(QLatin1String("end of the week")) ||
        words.contains(QStringLiteral("eow")) || t == QLatin1String("this week"))
        return plus((13 - wd) % 7);
    if (t.contains(QLatin1String("next week"))) {
        // Next week starts on its Monday (2): from Wednesday (4) it is (9 - 4) % 7 = 5 days, and
        // from a Monday a full week instead of 0.
        const int n = (9 - wd) % 7;
        return plus(n == 0 ? 7 : n);
    }
    if (t.contains(QLatin1String("end of month")) || t.contains(QLatin1String("end of the month")) ||
        words.contains(QStringLiteral("eom"))) {
        const QDate d = start.toTimeZone(calendar.timeZone).date();
        return valid(QDate(d.year(), d.month(), d.daysInMonth()).startOfDay(calendar.timeZone));
    }
    for (int i = 1; i <= 7; ++i) {
        if (words.contains(QLatin1String(kWeekdays[size_t(i - 1)])) ||
            words.contains(QLatin1String(kWeekdaysShort[size_t(i - 1)]))) {
            // From Thursday (5) to "monday" (2) it is (2 - 5 + 7) % 7 = 4 days. Today's own name
            // means today, or a week later with "next".
            int n = (i - wd + 7) % 7;
            if (n == 0 && words.contains(QStringLiteral("next")))
                n = 7;
            return plus(n);
        }
    }

    auto detected = detectDate(*text, reference, calendar);
    if (!detected)
        return std::nullopt;
    QDateTime d = *detected;
    constexpr qint64 kFarSeconds = 17'280'000; // 200 days
    // A date without a year was given the reference's year, which can be wrong near a year's end.
    // On 20 December 2026, "January 5" is detected as 5 January 2026, 349 days back, and ends up
    // as 5 January 2027. Dates within 200 days stay as detected, even past ones.
    if (std::llabs(reference.secsTo(d)) > kFarSeconds) {
        const QDateTime local = d.toTimeZone(calendar.timeZone);
        const QDate moved(reference.toTimeZone(calendar.timeZone).date().year(), local.date().month(), local.date().day());
        // 29 February does not exist in a common year; the detected date then stands.
        if (moved.isValid()) {
            QDateTime c(moved, local.time(), calendar.timeZone);
            if (c.isValid()) {
                // The detected time is noon and start is the beginning of the day, so a date
                // falling today is not pushed a year ahead.
                if (c < start) {
                    const QDateTime later(moved.addYears(1), local.time(), calendar.timeZone);
                    d = later.isValid() ? later : c;
                } else {
                    d = c;
                }
            }
        }
    }
    // Cuts the detector's noon back, so this path returns a day start like the others.
    return valid(calendar.startOfDay(d));
}

std::optional<QDateTime> reminder(const QDateTime &due, const QDateTime &now, const Calendar &calendar) {
    const QDateTime dueDay = calendar.startOfDay(due);
    QDateTime before = calendar.addDays(dueDay, -1);
    if (!before.isValid())
        before = dueDay;
    // For a due Monday with a Saturday and Sunday weekend, this walks back to Friday. The limit of
    // seven steps ends the walk if the locale lists no working days.
    for (int guard = 0; guard < 7 && calendar.isWeekend(before); ++guard) {
        const QDateTime earlier = calendar.addDays(before, -1);
        if (!earlier.isValid())
            break;
        before = earlier;
    }
    // 09:00 on a day; a 09:00 skipped by a clock change becomes the next existing time.
    auto nineOn = [&](const QDateTime &day) -> std::optional<QDateTime> {
        const QDate date = day.toTimeZone(calendar.timeZone).date();
        // Tries each minute from 09:00 to 12:00. Qt can answer a skipped wall time with a shifted
        // one, so the result is read back and has to equal the time asked for.
        for (int minutes = 0; minutes <= 180; ++minutes) {
            const QTime wall = QTime(9, 0).addSecs(minutes * 60);
            const QDateTime t(date, wall, calendar.timeZone);
            if (t.isValid() && t.toTimeZone(calendar.timeZone).time() == wall)
                return t;
        }
        return std::nullopt;
    };
    // The earlier day goes first, and a time equal to now counts as passed. For a due Monday, at
    // 10:00 on Friday the Friday slot is gone and Monday 09:00 is returned.
    for (const QDateTime &day : {before, dueDay}) {
        if (auto t = nineOn(day); t && *t > now)
            return t;
    }
    return std::nullopt;
}

} // namespace doduvadiv::DueDate
