#pragma once

#include "base/JSON.h"

#include "records/Deadline.h"

#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

// The recap of a meeting.
struct MeetingSummary {
    QString summary;
    QStringList keyPoints;
    QStringList actionItems; // "owner: action"
    QStringList topics;
    std::optional<std::vector<Deadline>> deadlines;

    bool operator==(const MeetingSummary &) const = default;

    // Lenient field by field, so a recap with a damaged member still loads;
    // throws DecodeError only when the value is not an object.
    static MeetingSummary fromJson(const QJsonValue &value);
    static MeetingSummary fromJson(const QJsonObject &object);
    static MeetingSummary fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
};

} // namespace doduvadiv
