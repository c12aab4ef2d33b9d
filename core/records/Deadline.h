#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <optional>
#include <vector>

namespace doduvadiv {

// A dated commitment said in a meeting, stored inside a recap.
struct Deadline {
    QString what;
    QString date; // "yyyy-MM-dd"
    std::optional<QString> kind;
    std::optional<QString> who;

    // The due day at local midnight; absent when `date` does not parse.
    std::optional<QDateTime> due() const;
    bool isCustomer() const;

    // The deadline date format: "yyyy-MM-dd", a day at local midnight.
    static std::optional<QDateTime> dateFrom(const QString &text);
    static QString day(const QDateTime &date);

    // Drops unusable and repeated entries, tidies the rest; order kept.
    static std::vector<Deadline> clean(const std::vector<Deadline> &deadlines);

    // Lenient: only a non-object fails (callers pass objects; never throws here).
    static Deadline fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const Deadline &) const = default;
};

} // namespace doduvadiv
