#pragma once

#include "base/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <optional>

// Small field readers shared by the stored records.
namespace doduvadiv::RecordJson {

// An array made only of texts; absent for anything else (one non-text
// element spoils the whole list).
std::optional<QStringList> textList(const QJsonValue &value);
// The list of texts under `key`, or empty when it is missing or not such a list.
QStringList textListOrEmpty(const QJsonObject &object, const QString &key);

// Seconds since a meeting's start, held to [0, maxMeetingTime]: a stored
// time far out of range (1e300, negative, not finite) would otherwise reach
// integer conversions when the transcript is written out.
inline constexpr double maxMeetingTime = 366.0 * 24 * 3600;
double meetingTime(double seconds);

// Required / optional UUID text, returned upper-case; anything else fails.
QString uuid(const Json::Reader &reader, const QString &key);
std::optional<QString> optionalUUID(const Json::Reader &reader, const QString &key);

// Required / optional enumeration stored as its raw text, matched exactly.
template <typename E, typename Parse> E enumeration(const Json::Reader &reader, const QString &key, Parse parse) {
    const QString raw = reader.string(key);
    std::optional<E> value = parse(raw);
    if (!value)
        reader.fail(key, QStringLiteral("has an unknown value \"%1\"").arg(raw));
    return *value;
}
template <typename E, typename Parse>
std::optional<E> optionalEnumeration(const Json::Reader &reader, const QString &key, Parse parse) {
    const std::optional<QString> raw = reader.optionalString(key);
    if (!raw)
        return std::nullopt;
    std::optional<E> value = parse(*raw);
    if (!value)
        reader.fail(key, QStringLiteral("has an unknown value \"%1\"").arg(*raw));
    return value;
}

// A nested record under `key` read through T::fromJson; absent when missing or null.
template <typename T> std::optional<T> optionalRecord(const Json::Reader &reader, const QString &key) {
    std::optional<QJsonObject> o = reader.optionalObject(key);
    if (!o)
        return std::nullopt;
    return T::fromJson(*o);
}

} // namespace doduvadiv::RecordJson
