#pragma once

#include "base/Error.h"
#include "llm/JSONExtract.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>

#include <chrono>
#include <exception>

// Helpers the hint engine's parts share for their model calls.
namespace doduvadiv::ModelReplies {

inline std::chrono::milliseconds limit(double seconds) { return std::chrono::milliseconds(qint64(seconds * 1000)); }

// What a started job runs when its owner is already gone.
inline QCoro::Task<void> nothing() { co_return; }

// The JSON object of a reply record T (with fromJson and typeName).
template <typename T> T decode(const QString &reply) {
    return JSONExtract::decode<T>(reply, T::typeName(), [](const QJsonValue &value) {
        if (!value.isObject())
            throw DecodeError(T::typeName() + QStringLiteral(": not an object"));
        return T::fromJson(value.toObject());
    });
}

} // namespace doduvadiv::ModelReplies
