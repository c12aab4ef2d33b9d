#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace doduvadiv {

namespace JSON {
class SimdObject;
}

// Team workspaces as the account server describes them to the signed-in
// user, and the operations that read and change them. Plain values, decoded
// strictly from its replies (one bad member fails the whole workspace);
// stateless operations, each one call of AccountClient::call; any thread.
namespace Teams {

enum class Role { Owner, Admin, Member };
inline constexpr Role allRoles[] = {Role::Owner, Role::Admin, Role::Member};
QString rawValue(Role role);
// Exact and case-sensitive: "Owner" is no role.
std::optional<Role> roleFrom(QStringView raw);
bool canManage(Role role);
// "Owner", "Admin", "Member": how screens name a role.
QString title(Role role);

// How people at the workspace's e-mail domain may join it.
enum class DomainJoin { Off, Request, Auto };
inline constexpr DomainJoin allDomainJoins[] = {DomainJoin::Off, DomainJoin::Request, DomainJoin::Auto};
QString rawValue(DomainJoin mode);
std::optional<DomainJoin> domainJoinFrom(QStringView raw);

struct Person {
    QString email;
    QString name;
    // The name, or the address when the name is empty.
    QString displayName() const { return name.isEmpty() ? email : name; }
    QJsonObject toJson() const;
    template <typename Object> static Person fromJson(const Object &object); // throws DecodeError
    bool operator==(const Person &) const = default;
};

// One person in a workspace; identified by `email`.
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

// One of the user's workspaces in the overview; identified by `id`.
struct Summary {
    QString id;
    QString name;
    Role role = Role::Member; // the user's
    qint64 members = 0;
    QJsonObject toJson() const;
    template <typename Object> static Summary fromJson(const Object &object);
    bool operator==(const Summary &) const = default;
};

// An invite addressed to the user; identified by its workspace's id.
struct Invite {
    struct Ref {
        QString id;
        QString name;
        bool operator==(const Ref &) const = default;
    };
    Ref workspace;
    Role role = Role::Member; // the role the user gets on accepting
    Person invitedBy;
    QJsonObject toJson() const;
    template <typename Object> static Invite fromJson(const Object &object);
    bool operator==(const Invite &) const = default;
};

// A workspace the user's e-mail domain lets them join or ask to join.
struct Joinable {
    QString id;
    QString name;
    DomainJoin mode = DomainJoin::Off;
    bool requested = false; // the user's request waits
    QJsonObject toJson() const;
    template <typename Object> static Joinable fromJson(const Object &object);
    bool operator==(const Joinable &) const = default;
};

struct Overview {
    std::vector<Summary> workspaces;
    std::vector<Invite> invites;
    std::vector<Joinable> joinable;
    QJsonObject toJson() const;
    template <typename Object> static Overview fromJson(const Object &object);
    bool operator==(const Overview &) const = default;
};

// An invite the workspace sent that waits; identified by `email`.
struct PendingInvite {
    QString email;
    Role role = Role::Member;
    QJsonObject toJson() const;
    template <typename Object> static PendingInvite fromJson(const Object &object);
    bool operator==(const PendingInvite &) const = default;
};

// A request to join that waits for an answer; identified by `email`.
struct Request {
    QString email;
    QString name;
    QString displayName() const { return name.isEmpty() ? email : name; }
    QJsonObject toJson() const;
    template <typename Object> static Request fromJson(const Object &object);
    bool operator==(const Request &) const = default;
};

// One workspace in full, as read or after a change; identified by `id`.
struct Workspace {
    QString id;
    QString name;
    Role role = Role::Member; // the user's
    std::optional<QString> domain;
    DomainJoin domainJoin = DomainJoin::Off;
    std::vector<Member> members;
    std::optional<std::vector<PendingInvite>> invites; // none is not the same as empty
    std::optional<std::vector<Request>> requests;
    QJsonObject toJson() const;
    template <typename Object> static Workspace fromJson(const Object &object);
    bool operator==(const Workspace &) const = default;
};

// ---- operations: each takes the session token last ----

QCoro::Task<Overview> overview(QString token);
QCoro::Task<Workspace> create(QString name, QString token);
QCoro::Task<Workspace> workspace(QString id, QString token);
QCoro::Task<Workspace> rename(QString id, QString name, QString token);
QCoro::Task<Workspace> setDomainJoin(QString id, DomainJoin mode, QString token);
// `emails`: the addresses as typed, comma-separated; sent whole.
QCoro::Task<Workspace> invite(QString id, QString emails, Role role, QString token);
QCoro::Task<Workspace> revokeInvite(QString id, QString email, QString token);
QCoro::Task<Workspace> accept(QString id, QString token);
QCoro::Task<void> decline(QString id, QString token);
// The workspace when the user is in at once; none when the reply is no
// workspace (a request to join now waits), never a decoding failure.
QCoro::Task<std::optional<Workspace>> join(QString id, QString token);
QCoro::Task<Workspace> answer(QString id, QString requestEmail, bool approve, QString token);
QCoro::Task<Workspace> setRole(QString id, QString email, Role role, QString token);
QCoro::Task<Workspace> remove(QString id, QString email, QString token);
QCoro::Task<void> leave(QString id, QString token);
QCoro::Task<void> deleteWorkspace(QString id, QString token);

} // namespace Teams

} // namespace doduvadiv
