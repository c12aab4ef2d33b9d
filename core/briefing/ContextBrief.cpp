/*
 * Converts a brief to and from JSON, with the kind stored as a word instead of its enum number.
 * Reading and writing use the same keys, and both directions of the kind go through rawValue, so a
 * written brief can be read back.
 */
#include "briefing/ContextBrief.h"

#include "base/JSON.h"
#include "records/RecordJSON.h"

namespace doduvadiv {

QString ContextBrief::rawValue(Kind kind) {
    switch (kind) {
    case Kind::Task:
        return QStringLiteral("task");
    case Kind::Meeting:
        return QStringLiteral("meeting");
    case Kind::Topic:
        return QStringLiteral("topic");
    }
    return QStringLiteral("topic");
}

std::optional<ContextBrief::Kind> ContextBrief::kindFromRaw(const QString &raw) {
    // Tries each kind's own spelling, so the words live in one place. A new kind must be added to
    // this list as well, or its stored briefs are rejected.
    for (Kind k : {Kind::Task, Kind::Meeting, Kind::Topic})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

ContextBrief ContextBrief::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("ContextBrief"));
    ContextBrief b;
    b.id = RecordJSON::uuid(r, QStringLiteral("id"));
    const std::optional<Kind> kind = kindFromRaw(r.string(QStringLiteral("kind")));
    // The dereference below relies on fail throwing for an unknown kind.
    if (!kind)
        r.fail(QStringLiteral("kind"), QStringLiteral("is not task, meeting or topic"));
    b.kind = *kind;
    b.title = r.string(QStringLiteral("title"));
    b.brief = r.string(QStringLiteral("brief"));
    b.gatheredAt = r.date(QStringLiteral("gatheredAt"));
    b.about = r.optionalDate(QStringLiteral("about"));
    return b;
}

QJsonObject ContextBrief::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("kind"), rawValue(kind)},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("brief"), brief},
                  {QStringLiteral("gatheredAt"), JSON::formatDate(gatheredAt)}};
    JSON::insertOptional(o, QStringLiteral("about"), about);
    return o;
}

} // namespace doduvadiv
