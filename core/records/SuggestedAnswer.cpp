/*
 * Maps the card's enums to fixed strings, reads and writes the card as JSON, and words the line
 * that tells who was asked. The strings are spelled only in the two rawValue switches:
 * statusFromRaw and addresseeFromRaw search by calling them, and toJson writes what they return.
 * Both fromJson overloads go through one template, so the two kinds of JSON object follow the same
 * rules.
 */
#include "records/SuggestedAnswer.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"
#include "records/RecordJSON.h"

namespace doduvadiv {

QString SuggestedAnswer::rawValue(Status status) {
    switch (status) {
    case Status::Drafting:
        return QStringLiteral("drafting");
    case Status::Ready:
        return QStringLiteral("ready");
    case Status::Failed:
        return QStringLiteral("failed");
    }
    // Reached only by a number outside the named values. With no default case, a compiler that
    // warns about switches can point out a new enumerator that has no string yet.
    return {};
}

QString SuggestedAnswer::rawValue(Addressee addressee) {
    switch (addressee) {
    case Addressee::You:
        return QStringLiteral("you");
    case Addressee::Other:
        return QStringLiteral("other");
    case Addressee::Everyone:
        return QStringLiteral("everyone");
    case Addressee::Unclear:
        return QStringLiteral("unclear");
    }
    return {};
}

std::optional<SuggestedAnswer::Status> SuggestedAnswer::statusFromRaw(const QString &raw) {
    // A new status must join this list as well as the switch, or its string would be written but
    // not recognised when read back. The comparison is exact, so "Ready" gives no status.
    for (Status s : {Status::Drafting, Status::Ready, Status::Failed})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

std::optional<SuggestedAnswer::Addressee> SuggestedAnswer::addresseeFromRaw(const QString &raw) {
    for (Addressee a : {Addressee::You, Addressee::Other, Addressee::Everyone, Addressee::Unclear})
        if (rawValue(a) == raw)
            return a;
    return std::nullopt;
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> SuggestedAnswer readSuggestedAnswer(const Object &object) {
    JSON::BasicReader<Object> r(object, QStringLiteral("SuggestedAnswer"));
    SuggestedAnswer a;
    a.id = RecordJSON::uuid(r, QStringLiteral("id"));
    a.question = r.string(QStringLiteral("question"));
    a.opener = r.string(QStringLiteral("opener"));
    a.points = r.stringList(QStringLiteral("points"));
    a.sources = r.stringList(QStringLiteral("sources"));
    a.status = RecordJSON::enumeration<SuggestedAnswer::Status>(r, QStringLiteral("status"), &SuggestedAnswer::statusFromRaw);
    a.time = RecordJSON::meetingTime(r.number(QStringLiteral("time")));
    a.askedTo = RecordJSON::optionalEnumeration<SuggestedAnswer::Addressee>(r, QStringLiteral("askedTo"),
                                                                  &SuggestedAnswer::addresseeFromRaw);
    a.askedName = r.optionalString(QStringLiteral("askedName"));
    a.progress = RecordJSON::optionalRecord<AgentProgress>(r, QStringLiteral("progress"));
    a.trail = r.optionalStringList(QStringLiteral("trail"));
    return a;
}
} // namespace

SuggestedAnswer SuggestedAnswer::fromJson(const QJsonObject &object) { return readSuggestedAnswer(object); }

SuggestedAnswer SuggestedAnswer::fromJson(const JSON::SimdObject &object) { return readSuggestedAnswer(object); }

QJsonObject SuggestedAnswer::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("question"), question);
    o.insert(QStringLiteral("opener"), opener);
    o.insert(QStringLiteral("points"), QJsonArray::fromStringList(points));
    o.insert(QStringLiteral("sources"), QJsonArray::fromStringList(sources));
    o.insert(QStringLiteral("status"), rawValue(status));
    o.insert(QStringLiteral("time"), time);
    // An absent addressee leaves the key out instead of writing a null, and the same goes for
    // progress below.
    if (askedTo)
        o.insert(QStringLiteral("askedTo"), rawValue(*askedTo));
    JSON::insertOptional(o, QStringLiteral("askedName"), askedName);
    if (progress)
        o.insert(QStringLiteral("progress"), progress->toJson());
    JSON::insertOptional(o, QStringLiteral("trail"), trail);
    return o;
}

QString SuggestedAnswer::askedLabel() const {
    // No addressee counts as the user, the same rule as in forYou.
    if (!askedTo)
        return QStringLiteral("You were asked");
    switch (*askedTo) {
    case Addressee::You:
        return QStringLiteral("You were asked");
    // Trimming serves the test only. The name is shown as stored, so a name with a space in front
    // keeps it, and a name of spaces alone gives "Someone else was asked".
    case Addressee::Other:
        // A blank name reads as no name rather than " was asked".
        return askedName && !askedName->trimmed().isEmpty() ? *askedName + QStringLiteral(" was asked")
                                                              : QStringLiteral("Someone else was asked");
    case Addressee::Everyone:
        return QStringLiteral("Asked to everyone");
    case Addressee::Unclear:
        return QStringLiteral("Question in the meeting");
    }
    // Reached only by a value outside the enum, which then reads like an absent addressee.
    return QStringLiteral("You were asked");
}

} // namespace doduvadiv
