#pragma once

#include "base/JSON.h"

#include "records/ChatAttachment.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

// One chat message (Ask chat, live chat during a call).
struct ChatLine {
    enum class Role { User, Assistant };
    // The user's rating of an answer.
    enum class Rating { Up, Down };

    QString id; // UUID
    Role role = Role::User;
    QString text;
    QDateTime date;
    std::optional<std::vector<ChatAttachment>> attachments;
    std::optional<QStringList> remembered;
    std::optional<QStringList> connect;
    std::optional<QString> taskUpdated;
    std::optional<QString> canvasID; // UUID
    std::optional<Rating> rating;

    ChatLine() = default;
    ChatLine(QString id, Role role, QString text, QDateTime date, std::optional<std::vector<ChatAttachment>> attachments)
        : id(std::move(id)), role(role), text(std::move(text)), date(std::move(date)), attachments(std::move(attachments)) {}

    static QString rawValue(Role role);
    static std::optional<Role> roleFrom(const QString &raw);
    static QString rawValue(Rating rating);
    static std::optional<Rating> ratingFrom(const QString &raw);

    // Strict, dates as ISO-8601 text; throws DecodeError.
    static ChatLine fromJson(const QJsonObject &object);
    static ChatLine fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
    bool operator==(const ChatLine &) const = default;
};

} // namespace doduvadiv
