#include "team/Teams.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"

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

template <typename Object> Person Person::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Person"));
    return {r.string(QStringLiteral("email")), r.string(QStringLiteral("name"))};
}

QJsonObject Member::toJson() const {
    return {{QStringLiteral("email"), email},
            {QStringLiteral("name"), name},
            {QStringLiteral("role"), rawValue(role)},
            {QStringLiteral("you"), you}};
}

template <typename Object> Member Member::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Member"));
    const std::optional<Role> role = roleFrom(r.string(QStringLiteral("role")));
    if (!role)
        r.fail(QStringLiteral("role"), QStringLiteral("is not a role"));
    return {r.string(QStringLiteral("email")), r.string(QStringLiteral("name")), *role,
            r.boolean(QStringLiteral("you"))};
}

// Read from the records of our own tests and stores, and straight from reply bytes.
template Person Person::fromJson(const QJsonObject &);
template Person Person::fromJson(const JSON::SimdObject &);
template Member Member::fromJson(const QJsonObject &);
template Member Member::fromJson(const JSON::SimdObject &);

} // namespace doduvadiv::Teams
