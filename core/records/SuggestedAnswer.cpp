#include "records/SuggestedAnswer.h"

#include "base/Json.h"
#include "records/RecordJson.h"

namespace doduvadiv {

QString SuggestedAnswer::rawValue(Status status) {
    switch (status) {
    case Status::drafting:
        return QStringLiteral("drafting");
    case Status::ready:
        return QStringLiteral("ready");
    case Status::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString SuggestedAnswer::rawValue(Addressee addressee) {
    switch (addressee) {
    case Addressee::you:
        return QStringLiteral("you");
    case Addressee::other:
        return QStringLiteral("other");
    case Addressee::everyone:
        return QStringLiteral("everyone");
    case Addressee::unclear:
        return QStringLiteral("unclear");
    }
    return {};
}

std::optional<SuggestedAnswer::Status> SuggestedAnswer::statusFromRaw(const QString &raw) {
    for (Status s : {Status::drafting, Status::ready, Status::failed})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

std::optional<SuggestedAnswer::Addressee> SuggestedAnswer::addresseeFromRaw(const QString &raw) {
    for (Addressee a : {Addressee::you, Addressee::other, Addressee::everyone, Addressee::unclear})
        if (rawValue(a) == raw)
            return a;
    return std::nullopt;
}

SuggestedAnswer SuggestedAnswer::fromJson(const QJsonObject &object) {
    Json::Reader r(object, QStringLiteral("SuggestedAnswer"));
    SuggestedAnswer a;
    a.id = RecordJson::uuid(r, QStringLiteral("id"));
    a.question = r.string(QStringLiteral("question"));
    a.opener = r.string(QStringLiteral("opener"));
    a.points = r.stringList(QStringLiteral("points"));
    a.sources = r.stringList(QStringLiteral("sources"));
    a.status = RecordJson::enumeration<Status>(r, QStringLiteral("status"), &statusFromRaw);
    a.time = RecordJson::meetingTime(r.number(QStringLiteral("time")));
    a.askedTo = RecordJson::optionalEnumeration<Addressee>(r, QStringLiteral("askedTo"), &addresseeFromRaw);
    a.askedName = r.optionalString(QStringLiteral("askedName"));
    a.progress = RecordJson::optionalRecord<AgentProgress>(r, QStringLiteral("progress"));
    a.trail = r.optionalStringList(QStringLiteral("trail"));
    return a;
}

QJsonObject SuggestedAnswer::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("question"), question);
    o.insert(QStringLiteral("opener"), opener);
    o.insert(QStringLiteral("points"), QJsonArray::fromStringList(points));
    o.insert(QStringLiteral("sources"), QJsonArray::fromStringList(sources));
    o.insert(QStringLiteral("status"), rawValue(status));
    o.insert(QStringLiteral("time"), time);
    if (askedTo)
        o.insert(QStringLiteral("askedTo"), rawValue(*askedTo));
    Json::insertOptional(o, QStringLiteral("askedName"), askedName);
    if (progress)
        o.insert(QStringLiteral("progress"), progress->toJson());
    Json::insertOptional(o, QStringLiteral("trail"), trail);
    return o;
}

} // namespace doduvadiv
