#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv {

// A dated commitment said in a meeting, kept in a recap's deadline list.
struct Deadline {
    QString what;                // what is due
    QString date;                // the day, "yyyy-MM-dd"
    std::optional<QString> kind; // "project", "customer", "other" as the model wrote it
    std::optional<QString> who;  // the project, team or customer it is for

    bool operator==(const Deadline &) const = default;

    // Lenient: missing or non-text fields take their defaults; throws
    // DecodeError only when the value is not an object.
    static Deadline fromJson(const QJsonValue &value);
    static Deadline fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    // Tidies a list read from a model reply, dropping empty, undated and repeated entries.
    static std::vector<Deadline> clean(const std::vector<Deadline> &deadlines);
};

} // namespace doduvadiv
