/*
 * Turns workspace replies from the account server into plain values and back into JSON, and sends
 * each workspace operation as one request. An operation builds a path and, for a change, a JSON
 * body, awaits the reply bytes from `call` and hands them to `recordIn` for the expected record,
 * or drops them when it returns nothing. Roles and joining modes travel as texts, looked up by
 * position in two small tables. No state is kept between operations, so a caller takes the
 * returned workspace as the new one.
 */
#include "team/Teams.h"

#include "team/Replies.h"

#include <QCoreApplication>

namespace doduvadiv::Teams {

using AccountClient::call;
using AccountClient::enumIn;
using AccountClient::recordIn;
using AccountClient::workspacePath;

namespace {
// Indexed by the enumerator's value: Role::Admin is 1 and gives "admin", and "admin" found at 1
// gives Role::Admin. The order must follow the enum; changing one without the other would silently
// swap roles in both directions.
const char *const roleTexts[] = {"owner", "admin", "member"};
const char *const domainJoinTexts[] = {"off", "request", "auto"};

// N is deduced from the table, so an added text is searched without further change. The matching
// index becomes the enumerator: "request" is found at 1 in domainJoinTexts and gives
// DomainJoin::Request.
template <typename E, size_t N> std::optional<E> fromRaw(QStringView raw, const char *const (&texts)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (raw == QLatin1String(texts[i]))
            return E(i);
    return std::nullopt;
}

template <typename Object> Role roleIn(const JSON::BasicReader<Object> &r) {
    return enumIn<Role>(r, QStringLiteral("role"), roleFrom, "a role");
}

// For operations whose reply is the whole workspace as it stands afterwards, which spares the
// caller a second read. An exception from the call or from decoding is kept in the task and thrown
// again where the caller awaits it.
QCoro::Task<Workspace> workspaceCall(QString path, QString token, QJsonObject body) {
    auto sending = call(std::move(path), std::move(token), std::move(body));
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Workspace>(reply);
}

// The reply bytes are dropped undecoded, so an odd body is no error here; only an exception from
// the awaited call tells the caller of a failure.
QCoro::Task<void> plainCall(QString path, QString token, QJsonObject body) {
    auto sending = call(std::move(path), std::move(token), std::move(body));
    co_await std::move(sending);
}
} // namespace

// The value indexes the table directly, so it must be one of the enumerators.
QString rawValue(Role role) { return QLatin1String(roleTexts[int(role)]); }
std::optional<Role> roleFrom(QStringView raw) { return fromRaw<Role>(raw, roleTexts); }
// Put as "not a member", so owners and admins both pass, and so would a role added to the enum
// later.
bool canManage(Role role) { return role != Role::Member; }

// For display only; rawValue gives the text that goes to the server. Looked up at each call, so it
// follows the translators installed at that moment, and Qt returns the English word when none
// matches.
QString title(Role role) {
    switch (role) {
    case Role::Owner:
        return QCoreApplication::translate("Teams", "Owner");
    case Role::Admin:
        return QCoreApplication::translate("Teams", "Admin");
    // Leaves the switch for the return below, so that every path ends in a value. With no default
    // label, a compiler that checks enum switches can point out a role added later.
    case Role::Member:
        break;
    }
    return QCoreApplication::translate("Teams", "Member");
}

QString rawValue(DomainJoin mode) { return QLatin1String(domainJoinTexts[int(mode)]); }
std::optional<DomainJoin> domainJoinFrom(QStringView raw) { return fromRaw<DomainJoin>(raw, domainJoinTexts); }

// The keys here and in fromJson must change together, as in every record below, or what one writes
// the other can't read.
QJsonObject Person::toJson() const { return {{QStringLiteral("email"), email}, {QStringLiteral("name"), name}}; }

template <typename Object> Person Person::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Person"));
    // Filled by position, so the order must be that of the struct's fields. Both are QString, and
    // a swap would still compile.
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
    return {r.string(QStringLiteral("email")), r.string(QStringLiteral("name")), roleIn(r),
            r.boolean(QStringLiteral("you"))};
}

QJsonObject Summary::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("role"), rawValue(role)},
            {QStringLiteral("members"), members}};
}

// "members" is a whole number in this record, while Workspace uses the same key for the list of
// people.
template <typename Object> Summary Summary::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Summary"));
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("name")), roleIn(r),
            r.integer(QStringLiteral("members"))};
}

QJsonObject Invite::toJson() const {
    return {{QStringLiteral("workspace"), QJsonObject{{QStringLiteral("id"), workspace.id}, {QStringLiteral("name"), workspace.name}}},
            {QStringLiteral("role"), rawValue(role)},
            {QStringLiteral("invitedBy"), invitedBy.toJson()}};
}

template <typename Object> Invite Invite::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Invite"));
    // Ref has no fromJson of its own, so the nested object gets a second reader here, and the
    // inner braces below fill the Ref from it.
    const JSON::BasicReader<Object> ref(r.object(QStringLiteral("workspace")), QStringLiteral("Invite.Ref"));
    return {{ref.string(QStringLiteral("id")), ref.string(QStringLiteral("name"))},
            roleIn(r),
            Person::fromJson(r.object(QStringLiteral("invitedBy")))};
}

QJsonObject Joinable::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("mode"), rawValue(mode)},
            {QStringLiteral("requested"), requested}};
}

template <typename Object> Joinable Joinable::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Joinable"));
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("name")),
            enumIn<DomainJoin>(r, QStringLiteral("mode"), domainJoinFrom, "a joining mode"),
            r.boolean(QStringLiteral("requested"))};
}

QJsonObject Overview::toJson() const {
    return {{QStringLiteral("workspaces"), JSON::toValue(workspaces)},
            {QStringLiteral("invites"), JSON::toValue(invites)},
            {QStringLiteral("joinable"), JSON::toValue(joinable)}};
}

template <typename Object> Overview Overview::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Overview"));
    Overview o;
    // The reader's type depends on Object, so `template` is needed for the compiler to take the
    // `<` as the start of a type argument and not as a comparison.
    o.workspaces = r.template list<Summary>(QStringLiteral("workspaces"));
    o.invites = r.template list<Invite>(QStringLiteral("invites"));
    o.joinable = r.template list<Joinable>(QStringLiteral("joinable"));
    return o;
}

QJsonObject PendingInvite::toJson() const {
    return {{QStringLiteral("email"), email}, {QStringLiteral("role"), rawValue(role)}};
}

template <typename Object> PendingInvite PendingInvite::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("PendingInvite"));
    return {r.string(QStringLiteral("email")), roleIn(r)};
}

QJsonObject Request::toJson() const { return {{QStringLiteral("email"), email}, {QStringLiteral("name"), name}}; }

template <typename Object> Request Request::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Request"));
    return {r.string(QStringLiteral("email")), r.string(QStringLiteral("name"))};
}

QJsonObject Workspace::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("role"), rawValue(role)},
                  {QStringLiteral("domainJoin"), rawValue(domainJoin)},
                  {QStringLiteral("members"), JSON::toValue(members)}};
    // The fields above are always present. These three may hold nothing, so they are added one by
    // one and can't stand in the initializer list.
    JSON::insertOptional(o, QStringLiteral("domain"), domain);
    JSON::insertOptional(o, QStringLiteral("invites"), invites);
    JSON::insertOptional(o, QStringLiteral("requests"), requests);
    return o;
}

template <typename Object> Workspace Workspace::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Workspace"));
    Workspace w;
    w.id = r.string(QStringLiteral("id"));
    w.name = r.string(QStringLiteral("name"));
    w.role = roleIn(r);
    w.domain = r.optionalString(QStringLiteral("domain"));
    w.domainJoin = enumIn<DomainJoin>(r, QStringLiteral("domainJoin"), domainJoinFrom, "a joining mode");
    w.members = r.template list<Member>(QStringLiteral("members"));
    // Unlike the members, these two lists may be none, so a caller has to test for a value before
    // going through them.
    w.invites = r.template optionalList<PendingInvite>(QStringLiteral("invites"));
    w.requests = r.template optionalList<Request>(QStringLiteral("requests"));
    return w;
}

// Read from the records of our own tests and stores, and straight from reply bytes.
#define DODUVADIV_TEAMS_READERS(T)                                                                                     \
    template T T::fromJson(const QJsonObject &);                                                                       \
    template T T::fromJson(const JSON::SimdObject &);
// The bodies of fromJson are in this source file, so other files can link only to the versions
// instantiated here. A new record needs its own line, and a new kind of source object a line in
// the macro.
DODUVADIV_TEAMS_READERS(Person)
DODUVADIV_TEAMS_READERS(Member)
DODUVADIV_TEAMS_READERS(Summary)
DODUVADIV_TEAMS_READERS(Invite)
DODUVADIV_TEAMS_READERS(Joinable)
DODUVADIV_TEAMS_READERS(Overview)
DODUVADIV_TEAMS_READERS(PendingInvite)
DODUVADIV_TEAMS_READERS(Request)
DODUVADIV_TEAMS_READERS(Workspace)
#undef DODUVADIV_TEAMS_READERS

QCoro::Task<Overview> overview(QString token) {
    // Without a body this path reads the overview; `create` sends a body to the same path.
    auto sending = call(QStringLiteral("workspaces"), token);
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Overview>(reply);
}

// Not a coroutine itself but a plain function that passes on the task of workspaceCall, as most
// changes below do. QCoro tasks start at once, so the work begins before the caller awaits.
QCoro::Task<Workspace> create(QString name, QString token) {
    return workspaceCall(QStringLiteral("workspaces"), std::move(token), {{QStringLiteral("name"), name}});
}

QCoro::Task<Workspace> workspace(QString id, QString token) {
    // No body makes this a read; rename and setDomainJoin send one to the same path.
    auto sending = call(workspacePath(id), token);
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Workspace>(reply);
}

QCoro::Task<Workspace> rename(QString id, QString name, QString token) {
    return workspaceCall(workspacePath(id), std::move(token), {{QStringLiteral("name"), name}});
}

// Only the changed setting is in the body, as in `rename`, so the request says nothing about the
// name.
QCoro::Task<Workspace> setDomainJoin(QString id, DomainJoin mode, QString token) {
    return workspaceCall(workspacePath(id), std::move(token), {{QStringLiteral("domainJoin"), rawValue(mode)}});
}

// One role goes with all the addresses in the text: Role::Admin sends "role": "admin" once beside
// the unsplit "emails".
QCoro::Task<Workspace> invite(QString id, QString emails, Role role, QString token) {
    return workspaceCall(workspacePath(id, QStringLiteral("/invites")), std::move(token),
                         {{QStringLiteral("emails"), emails}, {QStringLiteral("role"), rawValue(role)}});
}

QCoro::Task<Workspace> revokeInvite(QString id, QString email, QString token) {
    return workspaceCall(workspacePath(id, QStringLiteral("/invites/revoke")), std::move(token),
                         {{QStringLiteral("email"), email}});
}

// `id` is the workspace's, since an invite has none of its own. It goes in the body, and the path
// is the same for every invite.
QCoro::Task<Workspace> accept(QString id, QString token) {
    return workspaceCall(QStringLiteral("invites/accept"), std::move(token), {{QStringLiteral("workspace"), id}});
}

QCoro::Task<void> decline(QString id, QString token) {
    return plainCall(QStringLiteral("invites/decline"), std::move(token), {{QStringLiteral("workspace"), id}});
}

QCoro::Task<std::optional<Workspace>> join(QString id, QString token) {
    // The empty object is passed on purpose: this is an action, and leaving the argument out is
    // how the reads above are called.
    auto sending = call(workspacePath(id, QStringLiteral("/join")), token, QJsonObject());
    const QByteArray reply = co_await std::move(sending);
    // Only the decoding is inside the try. What the awaited call throws passes to the caller, so a
    // failed request isn't mistaken for one that waits.
    try {
        co_return recordIn<Workspace>(reply);
    } catch (const DecodeError &) {
        co_return std::nullopt; // null, or the request to join that now waits
    }
}

// The answer is in the path alone; the body names the request by its e-mail in both cases.
QCoro::Task<Workspace> answer(QString id, QString requestEmail, bool approve, QString token) {
    return workspaceCall(workspacePath(id, approve ? QStringLiteral("/requests/approve") : QStringLiteral("/requests/deny")),
                         std::move(token), {{QStringLiteral("email"), requestEmail}});
}

QCoro::Task<Workspace> setRole(QString id, QString email, Role role, QString token) {
    return workspaceCall(workspacePath(id, QStringLiteral("/members/role")), std::move(token),
                         {{QStringLiteral("email"), email}, {QStringLiteral("role"), rawValue(role)}});
}

QCoro::Task<Workspace> remove(QString id, QString email, QString token) {
    return workspaceCall(workspacePath(id, QStringLiteral("/members/remove")), std::move(token),
                         {{QStringLiteral("email"), email}});
}

QCoro::Task<void> leave(QString id, QString token) {
    // The same path as `remove`, but without "email" in the body. That absence is the only
    // difference between leaving and removing a named member.
    return plainCall(workspacePath(id, QStringLiteral("/members/remove")), std::move(token), QJsonObject());
}

QCoro::Task<void> deleteWorkspace(QString id, QString token) {
    return plainCall(workspacePath(id, QStringLiteral("/delete")), std::move(token), QJsonObject());
}

} // namespace doduvadiv::Teams
