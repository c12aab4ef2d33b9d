#pragma once

#include "records/ChatAttachment.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

// One chat message: an Ask conversation line, or a line of the chat held
// during a call (kept in the meeting record).
struct ChatLine {
    enum class Role { user, assistant };

    QString id; // upper-case UUID text
    Role role = Role::user;
    QString text;
    QDateTime date;
    std::optional<std::vector<ChatAttachment>> attachments;
    std::optional<QStringList> remembered;
    std::optional<QStringList> connect;
    std::optional<QString> taskUpdated;
    std::optional<QString> canvasID; // upper-case UUID text
    std::optional<QString> rating;   // "up" or "down"

    bool operator==(const ChatLine &) const = default;

    static QString rawValue(Role role);
    static std::optional<Role> roleFromRaw(const QString &raw);

    // Strict; dates as ISO-8601 text.
    static ChatLine fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace doduvadiv
