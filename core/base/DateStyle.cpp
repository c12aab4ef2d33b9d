#include "base/DateStyle.h"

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

QString shortTime(const QDateTime &date) {
    return QLocale().toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

QString abbreviatedWithTime(const QDateTime &date) {
    return abbreviated(date) + QStringLiteral(", ") + shortTime(date);
}

} // namespace doduvadiv::DateStyle
