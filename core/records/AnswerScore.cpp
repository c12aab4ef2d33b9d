/*
 * Reads, writes and labels the overall score of a meeting's answers. Reading collects the fields
 * leniently and hands them to the constructor, which enforces the score's range and ties the
 * outlook to interviews. The rating is not stored but worked out from the score on each call. Enum
 * values become words through tables indexed by the value.
 */
#include "records/AnswerScore.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace doduvadiv {

namespace {
// Each table must keep its enum's order, since the value is the index. outlookFrom also casts the
// index back to an Outlook.
const std::array<const char *, 3> kOutlooks{"likely", "borderline", "unlikely"};
const std::array<const char *, 3> kOutlookLabels{"Likely to move forward", "Could go either way",
                                                 "Unlikely to move forward"};
const std::array<const char *, 4> kRatings{"excellent", "good", "couldBeBetter", "poor"};
const std::array<const char *, 4> kRatingLabels{"Excellent", "Good", "Could be better", "Poor"};

qint64 clampScore(qint64 s) { return std::clamp<qint64>(s, 0, 100); }
} // namespace

// Inside the initialisers the names mean the parameters, not the fields, so the outlook's test
// does not depend on the order of the members. The rules are applied here only; later assignments
// to the fields are not checked.
AnswerScore::AnswerScore(qint64 score, bool isInterview, std::optional<Outlook> outlook, QString summary, QStringList focus)
    : score(clampScore(score)), isInterview(isInterview), outlook(isInterview ? outlook : std::nullopt),
      summary(std::move(summary)), focus(std::move(focus)) {}

// Tested from the top down, so each limit is the lowest score of its band: 85 is Excellent, 84
// Good, 69 CouldBeBetter and 54 Poor.
AnswerScore::Rating AnswerScore::rating() const {
    if (score >= 85)
        return Rating::Excellent;
    if (score >= 70)
        return Rating::Good;
    if (score >= 55)
        return Rating::CouldBeBetter;
    return Rating::Poor;
}

QString AnswerScore::label(Rating rating) { return QString::fromLatin1(kRatingLabels[size_t(rating)]); }
QString AnswerScore::label(Outlook outlook) { return QString::fromLatin1(kOutlookLabels[size_t(outlook)]); }
QString AnswerScore::rawValue(Outlook outlook) { return QString::fromLatin1(kOutlooks[size_t(outlook)]); }
QString AnswerScore::rawValue(Rating rating) { return QString::fromLatin1(kRatings[size_t(rating)]); }

std::optional<AnswerScore::Outlook> AnswerScore::outlookFrom(const QString &text) {
    const QString lower = text.toLower();
    for (size_t i = 0; i < kOutlooks.size(); ++i)
        if (lower == QLatin1String(kOutlooks[i]))
            return Outlook(i);
    return std::nullopt;
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> AnswerScore readAnswerScore(const Object &o) {
    qint64 score = 0;
    const auto s = o.value(QStringLiteral("score"));
    if (s.isDouble() && std::isfinite(s.toDouble())) {
        // Halves round away from zero; anything beyond the range clamps.
        const double d = std::clamp(std::round(s.toDouble()), -1.0, 101.0);
        score = qint64(d);
    }
    const auto interview = o.value(QStringLiteral("isInterview"));
    // Only a JSON true counts; the text "true" or the number 1 reads as false.
    const bool isInterview = interview.isBool() && interview.toBool();
    std::optional<AnswerScore::Outlook> outlook;
    const auto ol = o.value(QStringLiteral("outlook"));
    if (ol.isString())
        outlook = AnswerScore::outlookFrom(ol.toString());
    QStringList focus;
    const auto f = o.value(QStringLiteral("focus"));
    if (f.isArray()) {
        for (const auto &e : f.toArray()) {
            if (!e.isString()) {
                // One element that is not text empties the whole list instead of leaving a partial
                // one.
                focus.clear();
                break;
            }
            focus.append(e.toString());
        }
    }
    return AnswerScore(score, isInterview, outlook, JSON::lenientString(o, QStringLiteral("summary")), focus);
}
} // namespace

AnswerScore AnswerScore::fromJson(const QJsonObject &o) { return readAnswerScore(o); }

AnswerScore AnswerScore::fromJson(const JSON::SimdObject &o) { return readAnswerScore(o); }

QJsonObject AnswerScore::toJson() const {
    QJsonObject o{{QStringLiteral("score"), score},
                  {QStringLiteral("isInterview"), isInterview},
                  {QStringLiteral("summary"), summary},
                  {QStringLiteral("focus"), QJsonArray::fromStringList(focus)}};
    // Without an outlook the key is left out, which reads back as no outlook.
    if (outlook)
        o.insert(QStringLiteral("outlook"), rawValue(*outlook));
    return o;
}

} // namespace doduvadiv
