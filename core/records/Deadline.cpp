#include "records/Deadline.h"

#include "base/Json.h"
#include "records/RecordText.h"

#include <QRegularExpression>
#include <QSet>

namespace doduvadiv {

std::optional<QDateTime> Deadline::dateFrom(const QString &text) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{1,2}-\\d{1,2}")));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('-'));
    const QDate d(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    if (!d.isValid())
        return std::nullopt;
    return d.startOfDay();
}

QString Deadline::day(const QDateTime &date) { return date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

std::optional<QDateTime> Deadline::due() const { return dateFrom(date); }

bool Deadline::isCustomer() const { return kind && kind->toLower() == QLatin1String("customer"); }

std::vector<Deadline> Deadline::clean(const std::vector<Deadline> &deadlines) {
    std::vector<Deadline> out;
    QSet<QString> seen;
    for (const Deadline &d : deadlines) {
        Deadline c;
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        c.what = d.what.split(spaces, Qt::SkipEmptyParts).join(QLatin1Char(' '));
        c.date = RecordText::trimSpacesTabs(d.date);
        if (c.what.isEmpty() || !dateFrom(c.date))
            continue;
        const QString key = RecordText::normalizedKey(c.what) + c.date;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (d.who) {
            const QString who = RecordText::trimSpacesTabs(*d.who);
            if (!who.isEmpty())
                c.who = who;
        }
        if (d.kind)
            c.kind = d.kind->toLower();
        out.push_back(std::move(c));
    }
    return out;
}

Deadline Deadline::fromJson(const QJsonObject &o) {
    Deadline d;
    d.what = Json::lenientString(o, QStringLiteral("what"));
    d.date = Json::lenientString(o, QStringLiteral("date"));
    d.kind = Json::lenientOptionalString(o, QStringLiteral("kind"));
    d.who = Json::lenientOptionalString(o, QStringLiteral("who"));
    return d;
}

QJsonObject Deadline::toJson() const {
    QJsonObject o{{QStringLiteral("what"), what}, {QStringLiteral("date"), date}};
    Json::insertOptional(o, QStringLiteral("kind"), kind);
    Json::insertOptional(o, QStringLiteral("who"), who);
    return o;
}

} // namespace doduvadiv
