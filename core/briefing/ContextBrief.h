#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace doduvadiv {

// Background knowledge gathered ahead of time about one task, meeting or
// recurring topic ("context-index.json").
struct ContextBrief {
    enum class Kind { Task, Meeting, Topic };

    QString id; // upper-case UUID: the task's, the meeting's, or the topic's derived one
    Kind kind = Kind::Topic;
    QString title;
    QString brief;
    QDateTime gatheredAt;
    std::optional<QDateTime> about; // when the subject took place

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(const QString &raw);

    // Strict: throws DecodeError on a missing key, a wrong type or an unknown kind.
    static ContextBrief fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const ContextBrief &) const = default;
};

} // namespace doduvadiv
