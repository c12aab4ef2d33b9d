/*
 * Turns JSON values into the answers route handlers return, and shortens the JSON type names that
 * routes list beside their body members.
 */
#pragma once

// What the files of FakeAccountServer share to answer requests.

#include "support/LoopbackServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace doduvadiv::test::accountwire {

// A value that is neither array nor object comes out as "{}", because toObject() then gives an
// empty object.
inline QByteArray compact(const QJsonValue &v) {
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}
inline ScriptedResponse ok(const QJsonValue &v) { return ScriptedResponse::json(compact(v)); }
inline ScriptedResponse noContent() { return ScriptedResponse::text({}, 204); }
inline QString stamp() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }
inline constexpr auto Str = QJsonValue::String;
inline constexpr auto Bool = QJsonValue::Bool;
inline constexpr auto Num = QJsonValue::Double;
inline constexpr auto Obj = QJsonValue::Object;
inline constexpr auto Arr = QJsonValue::Array;

} // namespace doduvadiv::test::accountwire
