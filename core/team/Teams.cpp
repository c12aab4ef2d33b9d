#include "team/Teams.h"

#include "base/JSON.h"

namespace doduvadiv::Teams {

QString rawValue(Role role) {
    switch (role) {
    case Role::Owner:
        return QStringLiteral("owner");
    case Role::Admin:
        return QStringLiteral("admin");
    case Role::Member:
        break;
    }
    return QStringLiteral("member");
}

std::optional<Role> roleFrom(QStringView raw) {
    for (Role role : allRoles)
        if (raw == rawValue(role))
            return role;
    return std::nullopt;
}

bool canManage(Role role) { return role != Role::Member; }

QJsonObject Person::toJson() const { return {{QStringLiteral("email"), email}, {QStringLiteral("name"), name}}; }

Person Person::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("Person"));
    return {r.string(QStringLiteral("email")), r.string(QStringLiteral("name"))};
}

QJsonObject Member::toJson() const {
    return {{QStringLiteral("email"), email},
            {QStringLiteral("name"), name},
            {QStringLiteral("role"), rawValue(role)},
            {QStringLiteral("you"), you}};
}

Member Member::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("Member"));
    const std::optional<Role> role = roleFrom(r.string(QStringLiteral("role")));
    if (!role)
        r.fail(QStringLiteral("role"), QStringLiteral("is not a role"));
    return {r.string(QStringLiteral("email")), r.string(QStringLiteral("name")), *role,
            r.boolean(QStringLiteral("you"))};
}

} // namespace doduvadiv::Teams
