#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace doduvadiv {

// The follow-up message drafted after a meeting, kept in the meeting record.
struct FollowUpDraft {
    enum class Style { email, slack };

    Style style = Style::email;
    QString text;
    QDateTime createdAt;

    bool operator==(const FollowUpDraft &) const = default;

    static QString rawValue(Style style);
    static QString label(Style style); // "Email", "Slack"
    static std::optional<Style> styleFromRaw(const QString &raw);

    // Strict: all three keys required, unknown keys ignored.
    static FollowUpDraft fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace doduvadiv
