#include "records/Deadline.h"

#include "base/Error.h"
#include "base/Json.h"
#include "base/Text.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

namespace doduvadiv {

Deadline Deadline::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("Deadline: not an object"));
    return fromJson(value.toObject());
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
    QJsonObject o;
    o.insert(QStringLiteral("what"), what);
    o.insert(QStringLiteral("date"), date);
    Json::insertOptional(o, QStringLiteral("kind"), kind);
    Json::insertOptional(o, QStringLiteral("who"), who);
    return o;
}

namespace {
bool isDay(const QString &text) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    return shape.match(text).hasMatch() && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

// Lower-cased, without spaces and punctuation at either end.
QString duplicateKey(const QString &what) {
    QString s = what.toLower();
    auto strip = [](QChar c) { return c.isSpace() || c.isPunct(); };
    qsizetype start = 0, end = s.size();
    while (start < end && strip(s.at(start)))
        ++start;
    while (end > start && strip(s.at(end - 1)))
        --end;
    return s.mid(start, end - start);
}
} // namespace

std::vector<Deadline> Deadline::clean(const std::vector<Deadline> &deadlines) {
    std::vector<Deadline> out;
    QSet<QString> seen;
    for (const Deadline &in : deadlines) {
        Deadline d;
        d.what = Text::collapsedWhitespace(in.what);
        d.date = Text::trimmed(in.date);
        if (in.kind)
            d.kind = in.kind->toLower();
        if (in.who) {
            const QString who = Text::trimmed(*in.who);
            if (!who.isEmpty())
                d.who = who;
        }
        if (d.what.isEmpty() || !isDay(d.date))
            continue;
        const QString key = duplicateKey(d.what) + QLatin1Char('\n') + d.date;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.push_back(std::move(d));
    }
    return out;
}

} // namespace doduvadiv
