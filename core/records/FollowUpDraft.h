#pragma once

#include "base/JSON.h"

#include <QDateTime>
#include <QJsonObject>
#include <optional>
#include <vector>

namespace doduvadiv {

// The drafted follow-up message of a meeting.
struct FollowUpDraft {
    enum class Style { Email, Slack };

    Style style = Style::Email;
    QString text;
    QDateTime createdAt;

    static QString rawValue(Style style);
    static QString label(Style style);
    // Exactly "email" or "slack".
    static std::optional<Style> styleFrom(const QString &raw);

    // Strict, dates as ISO-8601 text; throws DecodeError.
    static FollowUpDraft fromJson(const QJsonObject &object);
    static FollowUpDraft fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
    bool operator==(const FollowUpDraft &) const = default;
};

} // namespace doduvadiv
