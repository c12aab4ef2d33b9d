#pragma once

#include "base/Error.h"
#include "base/SimdJSON.h"
#include "demo/DemoCast.h"
#include "team/AccountClient.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

// Reading the demo's server records: each is written as the account server
// would send it and read back through the decoder of a real reply, so the
// demo shows what a real team would. Used by the demo record builders only.
namespace doduvadiv::Demo::detail {

// The texts are fixed: one that does not decode is a defect of the build.
[[noreturn]] void undecodable(const QByteArray &text, const QString &why);

// The JSON text of `object` as the server sends it.
inline QByteArray text(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

template <typename T> T decode(const QByteArray &text) {
    try {
        return T::fromJson(AccountClient::replyRoot(text));
    } catch (const std::exception &e) {
        undecodable(text, describe(e));
    }
}

template <typename T> T decode(const QJsonObject &object) { return decode<T>(text(object)); }

// An ISO-8601 text in UTC, whole seconds and "Z", `seconds` before now.
QString isoBefore(const QDateTime &now, qint64 seconds);
// A number as 16 lower-case hexadecimal digits.
QString hex16(qint64 value);
// {"email", "name"} of a teammate, at the company's domain.
QJsonObject teammate(const DemoCast::Person &person);

} // namespace doduvadiv::Demo::detail
