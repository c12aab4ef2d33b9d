#include "quiz/Quiz.h"

#include "base/JSON.h"
#include "records/RecordJSON.h"

namespace doduvadiv::Quiz {

QString rawValue(Kind kind) {
    return kind == Kind::Choice ? QStringLiteral("choice") : QStringLiteral("explain");
}

std::optional<Kind> kindFrom(const QString &raw) {
    for (Kind k : {Kind::Choice, Kind::Explain})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

Question::Question(Kind kind, QString key, QString term, QString meaning, QStringList options, qint64 correct,
                   std::optional<QString> asked)
    : id(JSON::newUUID()), kind(kind), key(std::move(key)), term(std::move(term)), meaning(std::move(meaning)),
      options(std::move(options)), correct(correct), asked(std::move(asked)) {}

Question Question::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("Quiz.Question"));
    Question q;
    q.id = RecordJSON::uuid(r, QStringLiteral("id"));
    q.kind = RecordJSON::enumeration<Kind>(r, QStringLiteral("kind"), kindFrom);
    q.key = r.string(QStringLiteral("key"));
    q.term = r.string(QStringLiteral("term"));
    q.meaning = r.string(QStringLiteral("meaning"));
    q.options = r.stringList(QStringLiteral("options"));
    q.correct = r.integer(QStringLiteral("correct"));
    q.asked = r.optionalString(QStringLiteral("asked"));
    return q;
}

QJsonObject Question::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("kind"), rawValue(kind)},
                  {QStringLiteral("key"), key},
                  {QStringLiteral("term"), term},
                  {QStringLiteral("meaning"), meaning},
                  {QStringLiteral("options"), QJsonArray::fromStringList(options)},
                  {QStringLiteral("correct"), correct}};
    JSON::insertOptional(o, QStringLiteral("asked"), asked);
    return o;
}

} // namespace doduvadiv::Quiz
