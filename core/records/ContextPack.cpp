/*
 * Converts a prepared briefing to and from a JSON object and supplies a shared empty one. Reading
 * treats each field on its own, so damage in one list costs that list and leaves the other fields
 * readable; only a value that is not an object stops it. Writing emits the same keys the reader
 * looks up, even for empty fields.
 */
#include "records/ContextPack.h"

#include "base/Clock.h"
#include "base/Error.h"
#include "base/JSON.h"

namespace doduvadiv {

const ContextPack &ContextPack::empty() {
    static const ContextPack pack({}, {}, {}, {}, Clock::shared()->now());
    return pack;
}

ContextPack ContextPack::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("ContextPack: not an object"));
    const QJsonObject o = value.toObject();
    ContextPack p;
    p.meetingTitle = JSON::lenientString(o, QStringLiteral("meetingTitle"));
    const QJsonValue attendees = o.value(QStringLiteral("attendees"));
    if (attendees.isArray()) {
        // One entry that is not text empties the whole list: ["Ann", 3, "Bo"] gives no attendees,
        // not one or two.
        for (const QJsonValue &a : attendees.toArray()) {
            if (!a.isString()) {
                p.attendees.clear();
                break;
            }
            p.attendees.append(a.toString());
        }
    }
    p.summary = JSON::lenientString(o, QStringLiteral("summary"));
    const QJsonValue glossary = o.value(QStringLiteral("glossary"));
    if (glossary.isArray()) {
        // One unreadable entry makes the whole glossary unreadable.
        try {
            for (const QJsonValue &e : glossary.toArray()) {
                if (!e.isObject())
                    throw DecodeError(QStringLiteral("ContextPack: glossary entry is not an object"));
                p.glossary.push_back(GlossaryEntry::fromJson(e.toObject()));
            }
        } catch (const DecodeError &) {
            // Entries read before the bad one are already in the vector, so they have to be
            // dropped here.
            p.glossary.clear();
        }
    }
    p.builtAt = JSON::lenientDate(o, QStringLiteral("builtAt")).value_or(Clock::shared()->now());
    return p;
}

QJsonObject ContextPack::toJson() const {
    return QJsonObject{{QStringLiteral("meetingTitle"), meetingTitle},
                       {QStringLiteral("attendees"), QJsonArray::fromStringList(attendees)},
                       {QStringLiteral("summary"), summary},
                       {QStringLiteral("glossary"), JSON::toValue(glossary)},
                       {QStringLiteral("builtAt"), JSON::formatDate(builtAt)}};
}

} // namespace doduvadiv
