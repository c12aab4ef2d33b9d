#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace doduvadiv {

// A file the user added to a chat message.
struct ChatAttachment {
    enum class Kind { text, document, image, audio, video };
    enum class Status { processing, ready, failed };

    QString id; // upper-case UUID text
    QString name;
    Kind kind = Kind::text;
    QString path;
    QString text;
    Status status = Status::processing;
    std::optional<QString> error;

    bool operator==(const ChatAttachment &) const = default;

    static QString rawValue(Kind kind);
    static QString rawValue(Status status);
    static std::optional<Kind> kindFromRaw(const QString &raw);
    static std::optional<Status> statusFromRaw(const QString &raw);

    // Strict: required keys must be there, enumerations must match exactly.
    static ChatAttachment fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace doduvadiv
