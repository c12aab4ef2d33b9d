#include "records/ChatLine.h"

#include "base/Json.h"
#include "records/RecordJson.h"

namespace doduvadiv {

// ---- ChatAttachment ------------------------------------------------------------

QString ChatAttachment::rawValue(Kind kind) {
    switch (kind) {
    case Kind::text:
        return QStringLiteral("text");
    case Kind::document:
        return QStringLiteral("document");
    case Kind::image:
        return QStringLiteral("image");
    case Kind::audio:
        return QStringLiteral("audio");
    case Kind::video:
        return QStringLiteral("video");
    }
    return {};
}

QString ChatAttachment::rawValue(Status status) {
    switch (status) {
    case Status::processing:
        return QStringLiteral("processing");
    case Status::ready:
        return QStringLiteral("ready");
    case Status::failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<ChatAttachment::Kind> ChatAttachment::kindFromRaw(const QString &raw) {
    for (Kind k : {Kind::text, Kind::document, Kind::image, Kind::audio, Kind::video})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

std::optional<ChatAttachment::Status> ChatAttachment::statusFromRaw(const QString &raw) {
    for (Status s : {Status::processing, Status::ready, Status::failed})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

ChatAttachment ChatAttachment::fromJson(const QJsonObject &object) {
    Json::Reader r(object, QStringLiteral("ChatAttachment"));
    ChatAttachment a;
    a.id = RecordJson::uuid(r, QStringLiteral("id"));
    a.name = r.string(QStringLiteral("name"));
    a.kind = RecordJson::enumeration<Kind>(r, QStringLiteral("kind"), &kindFromRaw);
    a.path = r.string(QStringLiteral("path"));
    a.text = r.string(QStringLiteral("text"));
    a.status = RecordJson::enumeration<Status>(r, QStringLiteral("status"), &statusFromRaw);
    a.error = r.optionalString(QStringLiteral("error"));
    return a;
}

QJsonObject ChatAttachment::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("kind"), rawValue(kind));
    o.insert(QStringLiteral("path"), path);
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("status"), rawValue(status));
    Json::insertOptional(o, QStringLiteral("error"), error);
    return o;
}

// ---- ChatLine ------------------------------------------------------------------

QString ChatLine::rawValue(Role role) {
    return role == Role::user ? QStringLiteral("user") : QStringLiteral("assistant");
}

std::optional<ChatLine::Role> ChatLine::roleFromRaw(const QString &raw) {
    if (raw == QLatin1String("user"))
        return Role::user;
    if (raw == QLatin1String("assistant"))
        return Role::assistant;
    return std::nullopt;
}

ChatLine ChatLine::fromJson(const QJsonObject &object) {
    Json::Reader r(object, QStringLiteral("ChatLine"));
    ChatLine l;
    l.id = RecordJson::uuid(r, QStringLiteral("id"));
    l.role = RecordJson::enumeration<Role>(r, QStringLiteral("role"), &roleFromRaw);
    l.text = r.string(QStringLiteral("text"));
    l.date = r.date(QStringLiteral("date"));
    l.attachments = r.optionalList<ChatAttachment>(QStringLiteral("attachments"));
    l.remembered = r.optionalStringList(QStringLiteral("remembered"));
    l.connect = r.optionalStringList(QStringLiteral("connect"));
    l.taskUpdated = r.optionalString(QStringLiteral("taskUpdated"));
    l.canvasID = RecordJson::optionalUUID(r, QStringLiteral("canvasID"));
    l.rating = r.optionalString(QStringLiteral("rating"));
    if (l.rating && *l.rating != QLatin1String("up") && *l.rating != QLatin1String("down"))
        r.fail(QStringLiteral("rating"), QStringLiteral("has an unknown value \"%1\"").arg(*l.rating));
    return l;
}

QJsonObject ChatLine::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("role"), rawValue(role));
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("date"), Json::formatDate(date));
    Json::insertOptional(o, QStringLiteral("attachments"), attachments);
    Json::insertOptional(o, QStringLiteral("remembered"), remembered);
    Json::insertOptional(o, QStringLiteral("connect"), connect);
    Json::insertOptional(o, QStringLiteral("taskUpdated"), taskUpdated);
    Json::insertOptional(o, QStringLiteral("canvasID"), canvasID);
    Json::insertOptional(o, QStringLiteral("rating"), rating);
    return o;
}

} // namespace doduvadiv
