#pragma once

// What the account client's routes share when they read replies and build
// paths; for core/team's own sources.

#include "base/JSON.h"
#include "base/SimdJSON.h"
#include "team/AccountClient.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace doduvadiv::AccountClient {

// The whole reply as one record.
template <typename T> T recordIn(const QByteArray &reply) { return T::fromJson(replyRoot(reply)); }

// The list under `key` of the reply's object, every element strict.
template <typename T> std::vector<T> listIn(const QByteArray &reply, const QString &key, const QString &type) {
    return JSON::BasicReader<JSON::SimdObject>(replyRoot(reply), type).template list<T>(key);
}

// A required enumeration text: one outside the list fails the record.
template <typename E, typename Object, typename From>
E enumIn(const JSON::BasicReader<Object> &r, const QString &key, From from, const char *what) {
    const std::optional<E> value = from(r.string(key));
    if (!value)
        r.fail(key, QStringLiteral("is not ") + QLatin1String(what));
    return *value;
}

// "workspaces/<id>" and what follows, the id as one segment.
inline QString workspacePath(const QString &id, const QString &rest = QString()) {
    return QStringLiteral("workspaces/") + segment(id) + rest;
}

} // namespace doduvadiv::AccountClient
