// Reading the connector's calendar reply: one JSON object cut out of free text.
#include "calendar/UpcomingMeeting.h"

#include "base/Error.h"
#include "base/JSON.h"
#include "base/Text.h"
#include "llm/JSONExtract.h"

#include <QLocale>
#include <algorithm>

namespace doduvadiv {

namespace {

const QString kEvents = QStringLiteral("events");
const QString kAccount = QStringLiteral("account");
// Prefix of the decode errors thrown here, so a bad list reads "calendar reply: events is not an
// array".
const QString kTypeName = QStringLiteral("calendar reply");

// null counts as missing; any other value of the wrong type fails the decode.
std::optional<QJsonValue> field(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

// Absent and null both give no value, while a number or an object throws. An empty string is a
// value and comes back as one.
std::optional<QString> stringField(const QJsonObject &o, const QString &key) {
    const auto v = field(o, key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        throw DecodeError(kTypeName + QStringLiteral(": ") + key + QStringLiteral(" is not a string"));
    return v->toString();
}

QJsonObject asObject(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(kTypeName + QStringLiteral(": not an object"));
    return value.toObject();
}

// One event as the reply words it. Dates stay texts here, so an unreadable start costs parse just
// that event, whereas a field of the wrong type throws out of the whole decode.
struct Event {
    std::optional<QString> title, start, end, link, description;
    QStringList attendees;
    std::optional<bool> organizerIsMe;
};

// All or nothing: one malformed event throws and the events collected before it are lost. A reply
// object without "events" is no error and gives an empty list.
std::vector<Event> decodeEvents(const QJsonValue &value) {
    const QJsonObject o = asObject(value);
    std::vector<Event> out;
    const auto events = field(o, kEvents);
    if (!events)
        return out;
    if (!events->isArray())
        throw DecodeError(kTypeName + QStringLiteral(": events is not an array"));
    for (const QJsonValue &v : events->toArray()) {
        const QJsonObject e = asObject(v);
        Event event;
        event.title = stringField(e, QStringLiteral("title"));
        event.start = stringField(e, QStringLiteral("start"));
        event.end = stringField(e, QStringLiteral("end"));
        event.link = stringField(e, QStringLiteral("link"));
        event.description = stringField(e, QStringLiteral("description"));
        if (const auto attendees = field(e, QStringLiteral("attendees"))) {
            if (!attendees->isArray())
                throw DecodeError(kTypeName + QStringLiteral(": attendees is not an array"));
            for (const QJsonValue &a : attendees->toArray()) {
                if (!a.isString())
                    throw DecodeError(kTypeName + QStringLiteral(": an attendee is not a string"));
                event.attendees.append(a.toString());
            }
        }
        if (const auto me = field(e, QStringLiteral("organizerIsMe"))) {
            if (!me->isBool())
                throw DecodeError(kTypeName + QStringLiteral(": organizerIsMe is not a boolean"));
            event.organizerIsMe = me->toBool();
        }
        out.push_back(std::move(event));
    }
    return out;
}

// Both readers need a zone designator: Qt would read a bare time as local time.
std::optional<QDateTime> readDate(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    return JSON::parseDate(*text, JSON::DateForm::Lenient);
}

// Shortest text that reads back as the same double, ".0" when whole.
QString secondsText(const QDateTime &date) {
    // Counts from 1970, unlike the 2001-based dates of fromJson. 1700000000500 ms gives
    // "1700000000.5"; 1700000000000 ms gives "1700000000", which then gains ".0".
    const double seconds = double(date.toMSecsSinceEpoch()) / 1000.0;
    QString text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

std::vector<UpcomingMeeting> UpcomingMeeting::parse(const QString &reply) {
    std::vector<Event> events;
    try {
        events = JSONExtract::decode<std::vector<Event>>(reply, kTypeName, decodeEvents);
    } catch (const DecodeError &) {
        return {};
    }
    // The account is decoded in a pass of its own, so an account of the wrong type leaves the
    // events readable, just without an account.
    const std::optional<QString> account = parseAccount(reply);
    std::vector<UpcomingMeeting> out;
    for (const Event &e : events) {
        // Title and start are the two required fields: an event lacking either is skipped and the
        // rest are kept. An empty title still counts as present.
        if (!e.title)
            continue;
        const std::optional<QDateTime> start = readDate(e.start);
        if (!start)
            continue;
        UpcomingMeeting m;
        m.start = *start;
        // Without a readable end the meeting lasts 30 minutes: a 10:00 start ends at 10:30.
        m.end = readDate(e.end).value_or(start->addSecs(1800));
        // Built from title and start, so reading the same event again yields the same id: "Sync"
        // at 1700000000 s becomes "Sync-1700000000.0". Renaming or moving the event changes it,
        // and two events alike in both share it.
        m.id = *e.title + QLatin1Char('-') + secondsText(m.start);
        m.title = *e.title;
        m.attendees = e.attendees;
        m.calendar = QStringLiteral("Google Calendar");
        m.joinURL = e.link;
        m.account = account;
        m.organizedByMe = e.organizerIsMe;
        // An empty description leaves notes absent, so a present value holds text.
        if (e.description && !e.description->isEmpty())
            m.notes = Text::prefix(*e.description, 2000);
        out.push_back(std::move(m));
    }
    // Stable, so meetings with the same start keep the order of the reply. QDateTime compares
    // instants, so differing offsets in the reply sort correctly.
    std::stable_sort(out.begin(), out.end(), [](const UpcomingMeeting &a, const UpcomingMeeting &b) {
        return a.start < b.start;
    });
    return out;
}

std::optional<QString> UpcomingMeeting::parseAccount(const QString &reply) {
    std::optional<QString> account;
    try {
        account = JSONExtract::decode<std::optional<QString>>(
            reply, kTypeName, [](const QJsonValue &value) { return stringField(asObject(value), kAccount); });
    } catch (const DecodeError &) {
        return std::nullopt;
    }
    if (!account)
        return std::nullopt;
    // Trimmed before the check and returned trimmed, with its letter case unchanged; comparing
    // accounts needs lower-casing on the reader's side.
    const QString trimmed = Text::trimmedBlanks(*account);
    if (!trimmed.contains(QLatin1Char('@')))
        return std::nullopt;
    return trimmed;
}

} // namespace doduvadiv
