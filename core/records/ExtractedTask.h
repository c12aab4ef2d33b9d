#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace doduvadiv {

// One of the user's own action items as a recap reply states it.
struct ExtractedTask {
    QString task;
    std::optional<QString> due;
    std::optional<QString> priority; // only "high" has an effect
    std::optional<QString> why;

    ExtractedTask() = default;
    ExtractedTask(QString task, std::optional<QString> due, std::optional<QString> priority, std::optional<QString> why)
        : task(std::move(task)), due(std::move(due)), priority(std::move(priority)), why(std::move(why)) {}

    // "task" must be text (DecodeError otherwise); the optional texts read as
    // absent when missing, null or of another type, since they come from a model.
    static ExtractedTask fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const ExtractedTask &) const = default;
};

} // namespace doduvadiv
