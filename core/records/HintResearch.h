#pragma once

#include "base/JSON.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

// The deeper research on one hint, done on the user's request.
struct HintResearch {
    struct Link {
        QString title;
        std::optional<QString> url; // only addresses beginning with "http"
        std::optional<QString> source;

        bool operator==(const Link &) const = default;

        // Lenient; throws DecodeError only when the value is not an object.
        static Link fromJson(const QJsonValue &value);
        static Link fromJson(const QJsonObject &object);
        static Link fromJson(const JSON::SimdObject &object);
        QJsonObject toJson() const;
    };

    QString summary;
    QStringList details;
    std::vector<Link> links;
    QStringList people; // "Name — how they relate"
    QDateTime researchedAt;

    bool operator==(const HintResearch &) const = default;

    // Lenient field by field; a missing `researchedAt` reads as the time of
    // reading. Throws DecodeError only when the value is not an object.
    static HintResearch fromJson(const QJsonValue &value);
    static HintResearch fromJson(const QJsonObject &object);
    static HintResearch fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
};

} // namespace doduvadiv
