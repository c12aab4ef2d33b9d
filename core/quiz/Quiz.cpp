/*
 * Converts quiz questions, answers, rounds and per-term progress to JSON and back, reads a model's
 * grade, and computes the simple counts and percentages that go with them. Each stored type pairs
 * a fromJson with a toJson, and the two must use the same key strings or saved data no longer
 * reads back. A round carries its answers as a nested list, which goes through Answer's own pair.
 * Enumerations travel as the texts of rawValue and come back through kindFrom and modeFrom. Grade
 * has no toJson here: it is read from a model's reply and checks its fields one by one.
 */
#include "quiz/Quiz.h"

#include "base/JSON.h"
#include "records/RecordJSON.h"

#include <QRandomGenerator>

#include <limits>

namespace doduvadiv::Quiz {

// Seeded from the operating system's generator, so two calls give unrelated sequences; repeatable
// draws need a Random built from a fixed seed instead.
Random Random::system() { return Random(QRandomGenerator::system()->generate64()); }

// Gives a value from 0 to bound - 1, each equally likely, by drawing again when a raw value falls
// under the threshold. For a bound of 10, 2^64 leaves a remainder of 6, so raw values 0 to 5 are
// rejected and the rest split evenly over the ten results.
quint64 Random::below(quint64 bound) {
    // Zero has no valid result, and the modulo below would divide by it.
    if (bound == 0)
        return 0;
    // 2^64 mod bound values at the bottom of the range would make small
    // results more likely: skip them.
    const quint64 threshold = (0 - bound) % bound;
    // The threshold is smaller than the bound, so retries are rare for small bounds. For a power
    // of two it is 0 and the first draw is taken. One call can therefore use up more than one
    // engine value.
    while (true) {
        const quint64 r = m_engine();
        if (r >= threshold)
            return r % bound;
    }
}

// These texts are what saved questions and answers hold; changing one makes existing data fail in
// kindFrom.
QString rawValue(Kind kind) {
    return kind == Kind::Choice ? QStringLiteral("choice") : QStringLiteral("explain");
}

std::optional<Kind> kindFrom(const QString &raw) {
    for (Kind k : {Kind::Choice, Kind::Explain})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

QString rawValue(Mode mode) {
    switch (mode) {
    case Mode::Mixed:
        return QStringLiteral("mixed");
    case Mode::Choice:
        return QStringLiteral("choice");
    // Leaves the switch for the return below it, so the function ends in a return whatever the
    // value, and without a default label a compiler can still warn about a mode that has no case.
    case Mode::Explain:
        break;
    }
    return QStringLiteral("explain");
}

// Searches allModes, so a new mode must be added to that array as well as to rawValue, or its
// saved text is not recognised.
std::optional<Mode> modeFrom(const QString &raw) {
    for (Mode m : allModes)
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}

// The fresh id takes part in operator==, so two questions built from the same arguments do not
// compare equal.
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
    // Whether this value is present is what isPrep() tests, so it decides after reading back which
    // kind of grading prompt the question gets.
    JSON::insertOptional(o, QStringLiteral("asked"), asked);
    return o;
}

// ---- progress ----------------------------------------------------------------

void Progress::record(bool right, const QDateTime &at) {
    // Right, right, wrong, right gives attempts 4, correct 3 and streak 1: a wrong answer clears
    // the streak but keeps the earlier right answers in the total.
    ++attempts;
    if (right) {
        ++correct;
        ++streak;
    } else {
        streak = 0;
    }
    last = at;
}

namespace {
// A count we wrote is never negative; one that is marks the file as damaged.
qint64 countField(const JSON::Reader &r, const QString &key) {
    const qint64 n = r.integer(key);
    if (n < 0)
        r.fail(key, QStringLiteral("is negative"));
    return n;
}
} // namespace

Progress Progress::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("Quiz.Progress"));
    Progress p;
    p.attempts = countField(r, QStringLiteral("attempts"));
    p.correct = countField(r, QStringLiteral("correct"));
    p.streak = countField(r, QStringLiteral("streak"));
    p.last = r.optionalDate(QStringLiteral("last"));
    p.missing = r.optionalString(QStringLiteral("missing"));
    return p;
}

QJsonObject Progress::toJson() const {
    QJsonObject o{{QStringLiteral("attempts"), attempts},
                  {QStringLiteral("correct"), correct},
                  {QStringLiteral("streak"), streak}};
    JSON::insertOptional(o, QStringLiteral("last"), last);
    JSON::insertOptional(o, QStringLiteral("missing"), missing);
    return o;
}

// ---- answers and rounds ----------------------------------------------------------

Answer Answer::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("Quiz.Answer"));
    Answer a;
    a.key = r.string(QStringLiteral("key"));
    a.term = r.string(QStringLiteral("term"));
    a.kind = RecordJSON::enumeration<Kind>(r, QStringLiteral("kind"), kindFrom);
    a.right = r.boolean(QStringLiteral("right"));
    a.score = r.optionalInteger(QStringLiteral("score"));
    a.missing = r.optionalString(QStringLiteral("missing"));
    return a;
}

QJsonObject Answer::toJson() const {
    QJsonObject o{{QStringLiteral("key"), key},
                  {QStringLiteral("term"), term},
                  {QStringLiteral("kind"), rawValue(kind)},
                  {QStringLiteral("right"), right}};
    JSON::insertOptional(o, QStringLiteral("score"), score);
    JSON::insertOptional(o, QStringLiteral("missing"), missing);
    return o;
}

Round::Round(QDateTime date, Mode mode, std::vector<Answer> answers, std::optional<QString> eventID,
             std::optional<QString> title)
    : id(JSON::newUUID()), date(std::move(date)), mode(mode), answers(std::move(answers)),
      eventID(std::move(eventID)), title(std::move(title)) {}

qint64 Round::right() const {
    return qint64(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.right; }));
}

// Multiplies before dividing, since right() / size in whole numbers would be 0 for anything short
// of a perfect round. Two right of three gives 200 / 3 = 66. A round without answers gives 0
// rather than dividing by zero.
qint64 Round::percent() const { return answers.empty() ? 0 : right() * 100 / qint64(answers.size()); }

Round Round::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("Quiz.Round"));
    Round round;
    round.id = RecordJSON::uuid(r, QStringLiteral("id"));
    round.date = r.date(QStringLiteral("date"));
    round.mode = RecordJSON::enumeration<Mode>(r, QStringLiteral("mode"), modeFrom);
    round.answers = r.list<Answer>(QStringLiteral("answers"));
    round.eventID = r.optionalString(QStringLiteral("eventID"));
    round.title = r.optionalString(QStringLiteral("title"));
    return round;
}

QJsonObject Round::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("date"), JSON::formatDate(date)},
                  {QStringLiteral("mode"), rawValue(mode)},
                  {QStringLiteral("answers"), JSON::toValue(answers)}};
    JSON::insertOptional(o, QStringLiteral("eventID"), eventID);
    JSON::insertOptional(o, QStringLiteral("title"), title);
    return o;
}

// ---- grades and weak terms ---------------------------------------------------------

Grade Grade::fromJson(const QJsonObject &object) {
    const std::optional<double> score = JSON::lenientOptionalNumber(object, QStringLiteral("score"));
    if (!score)
        throw DecodeError(QStringLiteral("Quiz.Grade: score is not a number"));
    const QJsonValue feedback = object.value(QStringLiteral("feedback"));
    if (!feedback.isString())
        throw DecodeError(QStringLiteral("Quiz.Grade: feedback is not a text"));
    Grade g;
    // Held to int's range before the cast: 1e300 would be undefined behaviour.
    g.score = int(std::clamp(*score, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
    // The cast above drops the fraction and does not round, so a score of 69.9 becomes 69 and
    // stays under passMark.
    g.feedback = feedback.toString();
    g.missing = JSON::lenientOptionalString(object, QStringLiteral("missing"));
    return g;
}

// Cut to a whole percent, 5 right of 8 being 62; the report sorts its weak terms by this value.
qint64 WeakTerm::percent() const { return attempts == 0 ? 0 : correct * 100 / attempts; }

} // namespace doduvadiv::Quiz
