#pragma once

#include "base/JSON.h"

#include <QDateTime>
#include <QJsonObject>
#include <optional>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;
struct UserProfile;
struct WorkItem;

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

    // The prompt that drafts the message the user sends the attendees. It
    // reads attendee entries through the people index, so it is defined with
    // the briefings (briefing/FollowUpPrompt.cpp).
    static QString prompt(const MeetingRecord &meeting, const std::vector<WorkItem> &tasks, Style style,
                          const UserProfile &profile);

    // Strict, dates as ISO-8601 text; throws DecodeError.
    static FollowUpDraft fromJson(const QJsonObject &object);
    static FollowUpDraft fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
    bool operator==(const FollowUpDraft &) const = default;
};

} // namespace doduvadiv
