#pragma once

#include "base/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <concepts>
#include <exception>

namespace doduvadiv {

// Pulls a record out of a model's free-text reply: tries the span from the
// first "[" to the last "]", then from the first "{" to the last "}", and
// returns the first that decodes. Nothing else is interpreted (fences, quotes
// and nesting are not considered).
class JSONExtract {
public:
    // The spans tried, in order (zero, one or two).
    static QStringList candidates(const QString &reply);

    // `decoder` turns a parsed JSON value into T and throws when it does not
    // fit. `typeName` names T in the error: "No <typeName> JSON in: <reply…>".
    template <typename T, typename Decoder>
        requires std::invocable<Decoder, const QJsonValue &>
    static T decode(const QString &reply, const QString &typeName, Decoder decoder)
    {
        for (const QString &candidate : candidates(reply)) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(candidate.toUtf8(), &error);
            if (error.error != QJsonParseError::NoError)
                continue;
            const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
            try {
                return decoder(value);
            } catch (const std::exception &) {
                // Not this candidate; try the next.
            }
        }
        throw noJSON(typeName, reply);
    }

    static DecodeError noJSON(const QString &typeName, const QString &reply);
};

} // namespace doduvadiv
