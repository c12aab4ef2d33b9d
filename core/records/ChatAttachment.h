#pragma once

#include "base/JSON.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace doduvadiv {

// A file the user attached to a chat message.
struct ChatAttachment {
    enum class Kind { Text, Document, Image, Audio, Video };
    enum class Status { Processing, Ready, Failed };

    QString id; // UUID
    QString name;
    Kind kind = Kind::Text;
    QString path;
    QString text;
    Status status = Status::Processing;
    std::optional<QString> error;

    // The attachment's file as a canonical path when it lies inside `root`
    // (the data root), links resolved; absent for a missing file or one
    // outside. `path` comes back from chat files, so every open and delete
    // goes through this.
    std::optional<QString> localFile(const QString &root) const;

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFrom(const QString &raw);
    static QString rawValue(Status status);
    static std::optional<Status> statusFrom(const QString &raw);

    // Strict: required keys and known raw values; throws DecodeError.
    static ChatAttachment fromJson(const QJsonObject &object);
    static ChatAttachment fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
    bool operator==(const ChatAttachment &) const = default;
};

} // namespace doduvadiv
