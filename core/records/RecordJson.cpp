/*
 * Reads single record fields from JSON with two ways of handling bad input. Times and text lists
 * fall back to a bound, nullopt or an empty list, while the UUID readers report malformed text
 * through reader.fail().
 */
#include "records/RecordJson.h"

#include <algorithm>
#include <cmath>

namespace doduvadiv::RecordJson {

double meetingTime(double seconds) {
    if (std::isnan(seconds) || seconds < 0)
        return 0;
    // Positive infinity becomes maxMeetingTime here; negative infinity has already become 0 above.
    return std::min(seconds, maxMeetingTime);
}

std::optional<QStringList> textList(const QJsonValue &value) {
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QStringList out;
    out.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isString())
            return std::nullopt;
        out.append(v.toString());
    }
    return out;
}

QStringList textListOrEmpty(const QJsonObject &object, const QString &key) {
    return textList(object.value(key)).value_or(QStringList());
}

QString uuid(const Json::Reader &reader, const QString &key) {
    std::optional<QString> id = Json::normalizedUUID(reader.string(key));
    if (!id)
        reader.fail(key, QStringLiteral("is not a UUID"));
    // The dereference relies on reader.fail() not returning.
    return *id;
}

std::optional<QString> optionalUUID(const Json::Reader &reader, const QString &key) {
    std::optional<QString> text = reader.optionalString(key);
    // An absent field is acceptable, but text that is present and malformed still fails.
    if (!text)
        return std::nullopt;
    std::optional<QString> id = Json::normalizedUUID(*text);
    if (!id)
        reader.fail(key, QStringLiteral("is not a UUID"));
    return id;
}

} // namespace doduvadiv::RecordJson
