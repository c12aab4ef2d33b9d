#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace doduvadiv {

namespace JSON {
class SimdObject;
}

// People and members of team workspaces as the account server names them.
// Plain values, decoded strictly from its replies; any thread.
namespace Teams {

enum class Role { Owner, Admin, Member };
inline constexpr Role allRoles[] = {Role::Owner, Role::Admin, Role::Member};
QString rawValue(Role role);
// Exact and case-sensitive: "Owner" is no role.
std::optional<Role> roleFrom(QStringView raw);
bool canManage(Role role);

struct Person {
    QString email;
    QString name;
    // The name, or the address when the name is empty.
    QString displayName() const { return name.isEmpty() ? email : name; }
    QJsonObject toJson() const;
    template <typename Object> static Person fromJson(const Object &object); // throws DecodeError
    bool operator==(const Person &) const = default;
};

struct Member {
    QString email;
    QString name;
    Role role = Role::Member;
    bool you = false; // this member is the signed-in user
    QString displayName() const { return name.isEmpty() ? email : name; }
    QJsonObject toJson() const;
    template <typename Object> static Member fromJson(const Object &object);
    bool operator==(const Member &) const = default;
};

} // namespace Teams

} // namespace doduvadiv
