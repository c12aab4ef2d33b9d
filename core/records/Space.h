#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

// A group the user makes (a team, a client, a project); meetings, tasks and
// documents join it by holding its id in their own spaceID.
struct Space {
    QString id; // upper-case UUID
    QString name;
    QString about;
    QString color;

    // The palette offered by the space editor, in this order.
    static const QStringList &colors();
    static constexpr const char *defaultColor = "blue";

    // A new space as the switcher creates it: fresh id, blank, blue.
    static Space makeNew();

    // The space a free-text name means: an exact match of the trimmed,
    // lower-cased names anywhere in the list first, then the first space
    // whose name contains the wanted name.
    static std::optional<Space> match(const std::optional<QString> &wanted, const std::vector<Space> &spaces);

    // Strict: all four keys are required.
    static Space fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    friend bool operator==(const Space &, const Space &) = default;
};

size_t qHash(const Space &space, size_t seed = 0);

} // namespace doduvadiv
