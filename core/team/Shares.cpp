/*
 * Builds the shareable recap of a meeting, converts the sharing records to and from JSON, and
 * sends the requests that save, list and fetch them. A recap is made from a meeting record,
 * written into the body of a save, and read back inside a full share. Each request awaits the raw
 * reply bytes and hands their root to the matching reader. The readers are templates, so the same
 * code serves Qt's JSON objects and those parsed straight from a reply.
 */
#include "team/Shares.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"
#include "team/AccountClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace doduvadiv::Shares {

namespace {
// Absent, infinite and not-a-number values give no date, because converting the latter two to an
// integer is undefined. 1500.0 becomes 1.5 seconds after the epoch, in UTC.
std::optional<QDateTime> fromMilliseconds(const std::optional<double> &ms) {
    if (!ms || !std::isfinite(*ms))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(*ms), Qt::UTC);
}

// Keeps the key in the object with an explicit null when there is no text.
QJsonValue orNull(const std::optional<QString> &text) { return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null); }

// Both list requests get an object with their records under "shares"; just the element type
// differs.
template <typename T> std::vector<T> listIn(const QByteArray &reply, const char *type) {
    const JSON::BasicReader<JSON::SimdObject> r(AccountClient::replyRoot(reply), QString::fromLatin1(type));
    return r.template list<T>(QStringLiteral("shares"));
}
} // namespace

// Copies what is shared out of the record, so the recap doesn't depend on it afterwards. `now`
// matters only for a meeting without an end, and `you` is the name put on the user's own lines.
Recap Recap::of(const MeetingRecord &record, bool withTranscript, const QString &you, const QDateTime &now) {
    Recap recap;
    recap.title = record.displayTitle();
    recap.startedAt = JSON::formatDate(record.startedAt);
    const double seconds = double(record.startedAt.msecsTo(record.endedAt.value_or(now))) / 1000.0;
    // Rounds to the nearest minute, halves upwards for a positive length: 89 seconds give 1, 90
    // seconds give 2.
    recap.minutes = std::lround(seconds / 60.0);
    recap.app = record.app;
    recap.attendees = record.attendees;
    // Without a summary these four fields keep their empty defaults.
    if (record.summary) {
        recap.summary = record.summary->summary;
        recap.keyPoints = record.summary->keyPoints;
        recap.actionItems = record.summary->actionItems;
        recap.topics = record.summary->topics;
    }
    recap.terms.reserve(record.hints.size());
    for (const Hint &hint : record.hints)
        recap.terms.push_back({hint.term, hint.explanation});
    // Without this the transcript stays empty, and toJson() still writes it as an empty array.
    if (withTranscript) {
        // Translated once ahead of the loop, as the suffix is the same for every line.
        const QString probably = QCoreApplication::translate("Shares", " (probably)");
        recap.transcript.reserve(record.transcript.size());
        record.transcript.forEachLine([&](const MeetingRecord::Line &line) {
            QString speaker;
            // The user's own lines come first, then a guessed speaker with the suffix, such as
            // "Host (probably)". A line with neither keeps an empty speaker.
            if (line.isYou())
                speaker = you;
            else if (line.guess)
                speaker = *line.guess + probably;
            recap.transcript.push_back({line.time, std::move(speaker), line.text});
        });
    }
    return recap;
}

// The start is stored as text and parsed on each call, so a recap read from a reply can carry a
// text that isn't a valid date.
std::optional<QDateTime> Recap::startDate() const { return JSON::parseDate(startedAt, JSON::DateForm::Strict); }

// The keys must match those fromJson() reads, since a saved recap comes back through it.
QJsonObject Recap::toJson() const {
    QJsonArray termArray;
    // The explanation of a hint travels under the key "meaning", the name fromJson() looks up.
    for (const Term &t : terms)
        termArray.append(QJsonObject{{QStringLiteral("term"), t.term}, {QStringLiteral("meaning"), t.meaning}});
    QJsonArray lines;
    for (const Line &l : transcript) {
        QJsonObject line;
        line.insert(QLatin1StringView("speaker"), l.speaker);
        line.insert(QLatin1StringView("text"), l.text);
        line.insert(QLatin1StringView("time"), l.time);
        lines.append(line);
    }
    QJsonObject o{{QStringLiteral("title"), title},
                  {QStringLiteral("startedAt"), startedAt},
                  {QStringLiteral("app"), app},
                  {QStringLiteral("attendees"), QJsonArray::fromStringList(attendees)},
                  {QStringLiteral("summary"), summary},
                  {QStringLiteral("keyPoints"), QJsonArray::fromStringList(keyPoints)},
                  {QStringLiteral("actionItems"), QJsonArray::fromStringList(actionItems)},
                  {QStringLiteral("topics"), QJsonArray::fromStringList(topics)},
                  {QStringLiteral("terms"), termArray},
                  {QStringLiteral("transcript"), lines}};
    // Added separately because minutes may be absent, unlike the fields above.
    JSON::insertOptional(o, QStringLiteral("minutes"), minutes);
    return o;
}

// Reads field by field through a checking reader. Minutes is the one field asked for as optional.
template <typename Object> Recap Recap::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Recap"));
    Recap recap;
    recap.title = r.string(QStringLiteral("title"));
    recap.startedAt = r.string(QStringLiteral("startedAt"));
    recap.minutes = r.optionalInteger(QStringLiteral("minutes"));
    recap.app = r.string(QStringLiteral("app"));
    recap.attendees = r.stringList(QStringLiteral("attendees"));
    recap.summary = r.string(QStringLiteral("summary"));
    recap.keyPoints = r.stringList(QStringLiteral("keyPoints"));
    recap.actionItems = r.stringList(QStringLiteral("actionItems"));
    recap.topics = r.stringList(QStringLiteral("topics"));
    const auto termArray = r.array(QStringLiteral("terms"));
    for (const auto &v : termArray) {
        // Each nested element gets a reader of its own, labelled with the nested type instead of
        // "Recap".
        const auto t = JSON::BasicReader<Object>::of(v, QStringLiteral("Recap.Term"));
        recap.terms.push_back({t.string(QStringLiteral("term")), t.string(QStringLiteral("meaning"))});
    }
    const auto lines = r.array(QStringLiteral("transcript"));
    // Transcripts can be long, so the space is set aside once instead of growing with the lines.
    recap.transcript.reserve(size_t(lines.size()));
    for (const auto &v : lines) {
        const auto l = JSON::BasicReader<Object>::of(v, QStringLiteral("Recap.Line"));
        // The values follow the member order of a line, which is time, speaker, text, the same as
        // in Recap::of().
        recap.transcript.push_back(
            {l.number(QStringLiteral("time")), l.string(QStringLiteral("speaker")), l.string(QStringLiteral("text"))});
    }
    return recap;
}

// The text sent as "link" when saving. Off shares the return after the switch, so a value outside
// the enumeration would read as "off" too.
QString rawValue(LinkMode mode) {
    switch (mode) {
    case LinkMode::Keep:
        return QStringLiteral("keep");
    case LinkMode::New:
        return QStringLiteral("new");
    case LinkMode::Off:
        break;
    }
    return QStringLiteral("off");
}

// The braces fill the members by position, so this order must follow their declaration in Saved.
// Swapping two fields of the same type would still compile.
template <typename Object> Saved Saved::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Saved"));
    return {r.string(QStringLiteral("id")),
            r.optionalString(QStringLiteral("workspace")),
            r.boolean(QStringLiteral("hasLink")),
            r.optionalNumber(QStringLiteral("linkExpires")),
            r.optionalString(QStringLiteral("linkURL")),
            r.template optionalList<TeamTools::Rule>(QStringLiteral("memberRules"))};
}

// The expiry is held as milliseconds since the epoch, as a floating-point number; a link without
// one gives no date.
std::optional<QDateTime> Mine::linkExpiry() const { return fromMilliseconds(linkExpires); }

QJsonObject Mine::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("meetingId"), meetingId},
                  {QStringLiteral("withTranscript"), withTranscript},
                  {QStringLiteral("hasLink"), hasLink}};
    // The workspace and the expiry go through the optional insert because either can be absent;
    // fromJson() reads both as optional.
    JSON::insertOptional(o, QStringLiteral("workspace"), workspace);
    JSON::insertOptional(o, QStringLiteral("linkExpires"), linkExpires);
    return o;
}

// Filled by position like Saved: the identifier and the meeting identifier are both texts, so the
// compiler wouldn't notice them swapped.
template <typename Object> Mine Mine::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Mine"));
    return {r.string(QStringLiteral("id")),
            r.string(QStringLiteral("meetingId")),
            r.optionalString(QStringLiteral("workspace")),
            r.boolean(QStringLiteral("withTranscript")),
            r.boolean(QStringLiteral("hasLink")),
            r.optionalNumber(QStringLiteral("linkExpires"))};
}

std::optional<QDateTime> Listed::startDate() const { return JSON::parseDate(startedAt, JSON::DateForm::Strict); }

// The owner is written by its own toJson(), giving the nested object that fromJson() hands to
// Teams::Person.
QJsonObject Listed::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("startedAt"), startedAt},
            {QStringLiteral("withTranscript"), withTranscript},
            {QStringLiteral("owner"), owner.toJson()},
            {QStringLiteral("mine"), mine}};
}

template <typename Object> Listed Listed::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Listed"));
    return {r.string(QStringLiteral("id")),
            r.string(QStringLiteral("title")),
            r.string(QStringLiteral("startedAt")),
            r.boolean(QStringLiteral("withTranscript")),
            Teams::Person::fromJson(r.object(QStringLiteral("owner"))),
            r.boolean(QStringLiteral("mine"))};
}

// Reads the owner and the recap as nested objects with the same object type, so Recap needs an
// instantiation for each type that Full has.
template <typename Object> Full Full::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Full"));
    return {r.string(QStringLiteral("id")), Teams::Person::fromJson(r.object(QStringLiteral("owner"))),
            Recap::fromJson(r.object(QStringLiteral("recap")))};
}

// Sends the recap with its link settings and returns what the server stored, or nothing when it
// answers without a record. The body is complete before the first suspension.
QCoro::Task<std::optional<Saved>> save(Recap recap, QString meetingID, std::optional<QString> workspace, LinkMode link,
                                       int linkDays, QString token) {
    // The workspace is sent as null, not left out, when the share belongs to none.
    const QJsonObject body{{QStringLiteral("meetingId"), meetingID},
                           {QStringLiteral("workspace"), orNull(workspace)},
                           {QStringLiteral("link"), rawValue(link)},
                           {QStringLiteral("linkDays"), linkDays},
                           {QStringLiteral("recap"), recap.toJson()}};
    auto sending = AccountClient::call(QStringLiteral("shares"), token, body);
    const QByteArray reply = co_await std::move(sending);
    // Checked before parsing, because neither an empty reply nor "null" holds an object for Saved
    // to read. Trimming lets a "null" with a line break after it count as well.
    if (reply.isEmpty() || reply.trimmed() == "null")
        co_return std::nullopt;
    co_return Saved::fromJson(AccountClient::replyRoot(reply));
}

QCoro::Task<std::vector<Mine>> mine(QString token) {
    auto sending = AccountClient::call(QStringLiteral("shares/mine"), token);
    const QByteArray reply = co_await std::move(sending);
    co_return listIn<Mine>(reply, "Shares");
}

// The workspace is passed as a query value of the same "shares" route that save() posts its body
// to.
QCoro::Task<std::vector<Listed>> list(QString workspace, QString token) {
    auto sending =
        AccountClient::call(AccountClient::withQuery(QStringLiteral("shares"), {{QStringLiteral("workspace"), workspace}}), token);
    const QByteArray reply = co_await std::move(sending);
    co_return listIn<Listed>(reply, "Shares");
}

// The identifier goes through segment() so that it stays one part of the path, whatever characters
// it holds.
QCoro::Task<Full> get(QString id, QString token) {
    auto sending = AccountClient::call(QStringLiteral("shares/") + AccountClient::segment(id), token);
    const QByteArray reply = co_await std::move(sending);
    co_return Full::fromJson(AccountClient::replyRoot(reply));
}

// Read from the records of our own tests and stores, and straight from reply bytes.
template Recap Recap::fromJson(const QJsonObject &);
// The template bodies live in this source, so other sources can link only to the object types
// instantiated here. A further JSON type needs its own line for each record.
template Recap Recap::fromJson(const JSON::SimdObject &);
template Saved Saved::fromJson(const QJsonObject &);
template Saved Saved::fromJson(const JSON::SimdObject &);
template Mine Mine::fromJson(const QJsonObject &);
template Mine Mine::fromJson(const JSON::SimdObject &);
template Listed Listed::fromJson(const QJsonObject &);
template Listed Listed::fromJson(const JSON::SimdObject &);
template Full Full::fromJson(const QJsonObject &);
template Full Full::fromJson(const JSON::SimdObject &);

} // namespace doduvadiv::Shares
