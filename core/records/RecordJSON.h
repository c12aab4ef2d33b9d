#pragma once

#include "base/JSON.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <optional>

// Small field readers shared by the stored records.
namespace doduvadiv::RecordJSON {

// An array made only of texts; absent for anything else (one non-text
// element spoils the whole list).
template <typename Value> std::optional<QStringList> textListOf(const Value &value) {
    if (!value.isArray())
        return std::nullopt;
    const auto array = value.toArray();
    QStringList out;
    out.reserve(qsizetype(array.size()));
    for (const auto &v : array) {
        if (!v.isString())
            return std::nullopt;
        out.append(v.toString());
    }
    return out;
}
std::optional<QStringList> textList(const QJsonValue &value);
// The list of texts under `key`, or empty when it is missing or not such a list.
template <typename Object> QStringList textListOrEmpty(const Object &object, const QString &key) {
    return textListOf(object.value(key)).value_or(QStringList());
}

// Seconds since a meeting's start, held to [0, maxMeetingTime]: a stored
// time far out of range (1e300, negative, not finite) would otherwise reach
// integer conversions when the transcript is written out.
inline constexpr double maxMeetingTime = 366.0 * 24 * 3600;
double meetingTime(double seconds);

// Required / optional UUID text, returned upper-case; anything else fails.
template <typename Object> QString uuid(const JSON::BasicReader<Object> &reader, const QString &key) {
    std::optional<QString> id = JSON::normalizedUUID(reader.string(key));
    if (!id)
        reader.fail(key, QStringLiteral("is not a UUID"));
    return *id;
}
template <typename Object>
std::optional<QString> optionalUUID(const JSON::BasicReader<Object> &reader, const QString &key) {
    std::optional<QString> text = reader.optionalString(key);
    if (!text)
        return std::nullopt;
    std::optional<QString> id = JSON::normalizedUUID(*text);
    if (!id)
        reader.fail(key, QStringLiteral("is not a UUID"));
    return id;
}

// Required / optional enumeration stored as its raw text, matched exactly.
template <typename E, typename Object, typename Parse>
E enumeration(const JSON::BasicReader<Object> &reader, const QString &key, Parse parse) {
    const QString raw = reader.string(key);
    std::optional<E> value = parse(raw);
    if (!value)
        reader.fail(key, QStringLiteral("has an unknown value \"%1\"").arg(raw));
    return *value;
}
template <typename E, typename Object, typename Parse>
std::optional<E> optionalEnumeration(const JSON::BasicReader<Object> &reader, const QString &key, Parse parse) {
    const std::optional<QString> raw = reader.optionalString(key);
    if (!raw)
        return std::nullopt;
    std::optional<E> value = parse(*raw);
    if (!value)
        reader.fail(key, QStringLiteral("has an unknown value \"%1\"").arg(*raw));
    return value;
}

// A nested record under `key` read through T::fromJson; absent when missing or null.
template <typename T, typename Object>
std::optional<T> optionalRecord(const JSON::BasicReader<Object> &reader, const QString &key) {
    std::optional<Object> o = reader.optionalObject(key);
    if (!o)
        return std::nullopt;
    return T::fromJson(*o);
}

} // namespace doduvadiv::RecordJSON
