/*
 * Converts answer reviews to and from JSON, filling in defaults where a field is absent or has the
 * wrong type. One template holds the rules for the Qt and the simdjson object, and the public
 * overloads only choose the type. Verdicts are stored as words from one table that serves both
 * directions.
 */
#include "records/AnswerReview.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"

#include <array>

namespace doduvadiv {

namespace {
// Must follow the order of the Verdict enum: rawValue uses the enum's value as the index, and
// verdictFrom casts the index back.
const std::array<const char *, 4> kVerdicts{"strong", "okay", "weak", "missed"};

template <typename Object> QStringList strictStrings(const Object &o, const QString &key) {
    // A list with anything but text in it does not decode: the field falls back to empty.
    QStringList out;
    const auto v = o.value(key);
    if (!v.isArray())
        return out;
    for (const auto &e : v.toArray()) {
        // Strings collected so far are dropped as well: a list of "a", 1, "b" gives an empty list,
        // not just "a".
        if (!e.isString())
            return {};
        out.append(e.toString());
    }
    return out;
}
} // namespace

QString AnswerReview::rawValue(Verdict verdict) { return QString::fromLatin1(kVerdicts[size_t(verdict)]); }

std::optional<AnswerReview::Verdict> AnswerReview::verdictFrom(const QString &text) {
    const QString lower = text.toLower();
    for (size_t i = 0; i < kVerdicts.size(); ++i)
        if (lower == QLatin1String(kVerdicts[i]))
            return Verdict(i);
    return std::nullopt;
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> AnswerReview readAnswerReview(const Object &o) {
    AnswerReview r;
    const auto id = o.value(QStringLiteral("id"));
    // A valid id is upper-cased, so one UUID stored in different cases compares equal. Anything
    // else gets a new id, so the field is not left empty.
    if (id.isString() && JSON::isUUID(id.toString()))
        r.id = id.toString().toUpper();
    else
        r.id = JSON::newUUID();
    r.question = JSON::lenientString(o, QStringLiteral("question"));
    r.at = JSON::lenientString(o, QStringLiteral("at"));
    r.yourAnswer = JSON::lenientString(o, QStringLiteral("yourAnswer"));
    const auto verdict = o.value(QStringLiteral("verdict"));
    // A value that is not text and a word outside the table both become Okay: "WEAK" reads as
    // Weak, "great" as Okay.
    r.verdict = verdict.isString() ? AnswerReview::verdictFrom(verdict.toString()).value_or(AnswerReview::Verdict::Okay)
                                   : AnswerReview::Verdict::Okay;
    r.wentWell = strictStrings(o, QStringLiteral("wentWell"));
    r.improve = strictStrings(o, QStringLiteral("improve"));
    r.betterAnswer = JSON::lenientString(o, QStringLiteral("betterAnswer"));
    return r;
}
} // namespace

AnswerReview AnswerReview::fromJson(const QJsonObject &o) { return readAnswerReview(o); }

AnswerReview AnswerReview::fromJson(const JSON::SimdObject &o) { return readAnswerReview(o); }

QJsonObject AnswerReview::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("question"), question},
                       {QStringLiteral("at"), at},
                       {QStringLiteral("yourAnswer"), yourAnswer},
                       {QStringLiteral("verdict"), rawValue(verdict)},
                       {QStringLiteral("wentWell"), QJsonArray::fromStringList(wentWell)},
                       {QStringLiteral("improve"), QJsonArray::fromStringList(improve)},
                       {QStringLiteral("betterAnswer"), betterAnswer}};
}

} // namespace doduvadiv
