/*
 * Converts a meeting summary between its JSON form and the struct. Both object types, Qt's and
 * simdjson's, are read through one template, so a rule changed there holds for either parser; the
 * QJsonValue entry first throws DecodeError for anything but an object.
 */
#include "records/MeetingSummary.h"

#include "base/SimdJSON.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "records/RecordJSON.h"

namespace doduvadiv {

MeetingSummary MeetingSummary::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("MeetingSummary: not an object"));
    return fromJson(value.toObject());
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> MeetingSummary readMeetingSummary(const Object &o) {
    MeetingSummary s;
    s.summary = JSON::lenientString(o, QStringLiteral("summary"));
    s.keyPoints = RecordJSON::textListOrEmpty(o, QStringLiteral("keyPoints"));
    s.actionItems = RecordJSON::textListOrEmpty(o, QStringLiteral("actionItems"));
    s.topics = RecordJSON::textListOrEmpty(o, QStringLiteral("topics"));
    const auto deadlines = o.value(QStringLiteral("deadlines"));
    if (deadlines.isArray()) {
        // Gathered aside so that the list is taken whole or not at all: with [{...}, 3] the loop
        // stops at 3 and s.deadlines stays as constructed, without the first entry. An empty array
        // passes and is assigned as an empty list.
        std::vector<Deadline> list;
        bool readable = true;
        for (const auto &v : deadlines.toArray()) {
            if (!v.isObject()) {
                readable = false;
                break;
            }
            list.push_back(Deadline::fromJson(v.toObject()));
        }
        if (readable)
            s.deadlines = std::move(list);
    }
    return s;
}
} // namespace

MeetingSummary MeetingSummary::fromJson(const QJsonObject &o) { return readMeetingSummary(o); }

MeetingSummary MeetingSummary::fromJson(const JSON::SimdObject &o) { return readMeetingSummary(o); }

QJsonObject MeetingSummary::toJson() const {
    // The keys must stay the same as those in readMeetingSummary, or a written field is not found
    // when read back.
    QJsonObject o;
    o.insert(QStringLiteral("summary"), summary);
    o.insert(QStringLiteral("keyPoints"), QJsonArray::fromStringList(keyPoints));
    o.insert(QStringLiteral("actionItems"), QJsonArray::fromStringList(actionItems));
    o.insert(QStringLiteral("topics"), QJsonArray::fromStringList(topics));
    JSON::insertOptional(o, QStringLiteral("deadlines"), deadlines);
    return o;
}

} // namespace doduvadiv
