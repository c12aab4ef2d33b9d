#include "memory/LearnedMemory.h"

#include "base/Json.h"
#include "records/RecordText.h"

namespace doduvadiv {

QString LearnedMemory::termKey(const QString &term) { return RecordText::normalizedKey(term); }

LearnedMemory LearnedMemory::fromJson(const QJsonObject &object) {
    Json::Reader r(object, QStringLiteral("LearnedMemory"));
    LearnedMemory m;
    for (const QJsonValue &v : r.array(QStringLiteral("facts"))) {
        Json::Reader f = Json::Reader::of(v, QStringLiteral("LearnedMemory.Fact"));
        m.facts.push_back({f.string(QStringLiteral("text")), f.string(QStringLiteral("meeting")), f.date(QStringLiteral("date"))});
    }
    for (const QString &id : r.stringList(QStringLiteral("learnedMeetings"))) {
        if (!Json::isUUID(id))
            r.fail(QStringLiteral("learnedMeetings"), QStringLiteral("holds a text that is not a UUID"));
        m.learnedMeetings.insert(id.toUpper());
    }
    const QJsonObject people = r.object(QStringLiteral("people"));
    for (auto it = people.begin(); it != people.end(); ++it) {
        Json::Reader one(QJsonObject{{QStringLiteral("n"), it.value()}}, QStringLiteral("LearnedMemory.people"));
        m.people.insert(it.key(), one.integer(QStringLiteral("n")));
    }
    const QJsonObject terms = r.object(QStringLiteral("terms"));
    for (auto it = terms.begin(); it != terms.end(); ++it) {
        Json::Reader t = Json::Reader::of(it.value(), QStringLiteral("LearnedMemory.Term"));
        m.terms.insert(it.key(), Term{t.string(QStringLiteral("term")), t.string(QStringLiteral("meaning")),
                                      t.string(QStringLiteral("source")), t.integer(QStringLiteral("timesSeen")),
                                      t.date(QStringLiteral("lastSeen"))});
    }
    return m;
}

QJsonObject LearnedMemory::toJson() const {
    QJsonArray factArray;
    for (const Fact &f : facts)
        factArray.append(QJsonObject{{QStringLiteral("date"), Json::formatDate(f.date)},
                                     {QStringLiteral("meeting"), f.meeting},
                                     {QStringLiteral("text"), f.text}});
    QJsonArray meetings;
    for (const QString &id : learnedMeetings)
        meetings.append(id);
    QJsonObject peopleObject;
    for (auto it = people.begin(); it != people.end(); ++it)
        peopleObject.insert(it.key(), it.value());
    QJsonObject termObject;
    for (auto it = terms.begin(); it != terms.end(); ++it)
        termObject.insert(it.key(), QJsonObject{{QStringLiteral("lastSeen"), Json::formatDate(it->lastSeen)},
                                                {QStringLiteral("meaning"), it->meaning},
                                                {QStringLiteral("source"), it->source},
                                                {QStringLiteral("term"), it->term},
                                                {QStringLiteral("timesSeen"), it->timesSeen}});
    return QJsonObject{{QStringLiteral("facts"), factArray},
                       {QStringLiteral("learnedMeetings"), meetings},
                       {QStringLiteral("people"), peopleObject},
                       {QStringLiteral("terms"), termObject}};
}

} // namespace doduvadiv
