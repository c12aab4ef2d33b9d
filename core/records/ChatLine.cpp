/*
 * Converts single chat messages, with their attachments and rating, to and from JSON. One template
 * serves both fromJson overloads, so the two JSON object types follow the same rules. Fields that
 * may be missing stay absent optionals, but a value that is present must still be valid. Role and
 * rating are stored as fixed words that the matching "from" functions read back.
 */
#include "records/ChatLine.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"

namespace doduvadiv {

QString ChatLine::rawValue(Role role) {
    return role == Role::User ? QStringLiteral("user") : QStringLiteral("assistant");
}

// The match is exact: "User" is unknown, and the caller decides what that means. readChatLine
// treats it as an error.
std::optional<ChatLine::Role> ChatLine::roleFrom(const QString &raw) {
    if (raw == QLatin1String("user"))
        return Role::User;
    if (raw == QLatin1String("assistant"))
        return Role::Assistant;
    return std::nullopt;
}

QString ChatLine::rawValue(Rating rating) { return rating == Rating::Up ? QStringLiteral("up") : QStringLiteral("down"); }

std::optional<ChatLine::Rating> ChatLine::ratingFrom(const QString &raw) {
    if (raw == QLatin1String("up"))
        return Rating::Up;
    if (raw == QLatin1String("down"))
        return Rating::Down;
    return std::nullopt;
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> ChatLine readChatLine(const Object &object) {
    JSON::BasicReader<Object> r(object, QStringLiteral("ChatLine"));
    ChatLine l;
    l.id = r.string(QStringLiteral("id"));
    if (!JSON::isUUID(l.id))
        r.fail(QStringLiteral("id"), QStringLiteral("is not a UUID"));
    // Upper case makes ids that differ only in letter case compare equal.
    l.id = l.id.toUpper();
    auto role = ChatLine::roleFrom(r.string(QStringLiteral("role")));
    if (!role)
        r.fail(QStringLiteral("role"), QStringLiteral("is not a known role"));
    l.role = *role;
    l.text = r.string(QStringLiteral("text"));
    l.date = r.date(QStringLiteral("date"));
    // The template keyword is required because the reader's type depends on Object; without it the
    // "<" would be parsed as less-than.
    l.attachments = r.template optionalList<ChatAttachment>(QStringLiteral("attachments"));
    l.remembered = r.optionalStringList(QStringLiteral("remembered"));
    l.connect = r.optionalStringList(QStringLiteral("connect"));
    l.taskUpdated = r.optionalString(QStringLiteral("taskUpdated"));
    l.canvasID = r.optionalString(QStringLiteral("canvasID"));
    // A message may have no canvas, but an id that is present gets the same check and upper-casing
    // as the message's own.
    if (l.canvasID) {
        if (!JSON::isUUID(*l.canvasID))
            r.fail(QStringLiteral("canvasID"), QStringLiteral("is not a UUID"));
        l.canvasID = l.canvasID->toUpper();
    }
    if (auto rating = r.optionalString(QStringLiteral("rating"))) {
        l.rating = ChatLine::ratingFrom(*rating);
        // A missing rating is fine, while an unknown one is refused instead of being read as no
        // rating.
        if (!l.rating)
            r.fail(QStringLiteral("rating"), QStringLiteral("is not a known rating"));
    }
    return l;
}
} // namespace

ChatLine ChatLine::fromJson(const QJsonObject &object) { return readChatLine(object); }

ChatLine ChatLine::fromJson(const JSON::SimdObject &object) { return readChatLine(object); }

QJsonObject ChatLine::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("role"), rawValue(role)},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("date"), JSON::formatDate(date)}};
    // Tests presence, not size, so an empty list is still written and stays distinct from an
    // absent one.
    if (attachments)
        o.insert(QStringLiteral("attachments"), JSON::toValue(*attachments));
    JSON::insertOptional(o, QStringLiteral("remembered"), remembered);
    JSON::insertOptional(o, QStringLiteral("connect"), connect);
    JSON::insertOptional(o, QStringLiteral("taskUpdated"), taskUpdated);
    JSON::insertOptional(o, QStringLiteral("canvasID"), canvasID);
    if (rating)
        o.insert(QStringLiteral("rating"), rawValue(*rating));
    return o;
}

} // namespace doduvadiv
