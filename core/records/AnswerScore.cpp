#include "records/AnswerScore.h"

#include "base/Error.h"
#include "base/Json.h"
#include "records/RecordJson.h"

#include <algorithm>
#include <cmath>

namespace doduvadiv {

AnswerScore::AnswerScore(qint64 score_, bool isInterview_, std::optional<Outlook> outlook_, QString summary_,
                         QStringList focus_)
    : score(std::clamp<qint64>(score_, 0, 100)), isInterview(isInterview_),
      outlook(isInterview_ ? outlook_ : std::nullopt), summary(std::move(summary_)), focus(std::move(focus_)) {}

AnswerScore::Rating AnswerScore::rating() const {
    if (score >= 85)
        return Rating::excellent;
    if (score >= 70)
        return Rating::good;
    if (score >= 55)
        return Rating::couldBeBetter;
    return Rating::poor;
}

QString AnswerScore::rawValue(Outlook outlook) {
    switch (outlook) {
    case Outlook::likely:
        return QStringLiteral("likely");
    case Outlook::borderline:
        return QStringLiteral("borderline");
    case Outlook::unlikely:
        return QStringLiteral("unlikely");
    }
    return {};
}

QString AnswerScore::label(Outlook outlook) {
    switch (outlook) {
    case Outlook::likely:
        return QStringLiteral("Likely to move forward");
    case Outlook::borderline:
        return QStringLiteral("Could go either way");
    case Outlook::unlikely:
        return QStringLiteral("Unlikely to move forward");
    }
    return {};
}

QString AnswerScore::rawValue(Rating rating) {
    switch (rating) {
    case Rating::excellent:
        return QStringLiteral("excellent");
    case Rating::good:
        return QStringLiteral("good");
    case Rating::couldBeBetter:
        return QStringLiteral("couldBeBetter");
    case Rating::poor:
        return QStringLiteral("poor");
    }
    return {};
}

QString AnswerScore::label(Rating rating) {
    switch (rating) {
    case Rating::excellent:
        return QStringLiteral("Excellent");
    case Rating::good:
        return QStringLiteral("Good");
    case Rating::couldBeBetter:
        return QStringLiteral("Could be better");
    case Rating::poor:
        return QStringLiteral("Poor");
    }
    return {};
}

std::optional<AnswerScore::Outlook> AnswerScore::outlookFrom(const QString &text) {
    const QString lower = text.toLower();
    for (Outlook o : {Outlook::likely, Outlook::borderline, Outlook::unlikely})
        if (rawValue(o) == lower)
            return o;
    return std::nullopt;
}

AnswerScore AnswerScore::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("AnswerScore: not an object"));
    return fromJson(value.toObject());
}

AnswerScore AnswerScore::fromJson(const QJsonObject &o) {
    qint64 score = 0;
    const QJsonValue s = o.value(QStringLiteral("score"));
    if (s.isDouble() && std::isfinite(s.toDouble()) && std::fabs(s.toDouble()) < 9.0e15)
        score = qint64(std::llround(s.toDouble())); // halves away from zero
    const bool interview = o.value(QStringLiteral("isInterview")).toBool(false);
    std::optional<Outlook> outlook;
    if (o.value(QStringLiteral("outlook")).isString())
        outlook = outlookFrom(o.value(QStringLiteral("outlook")).toString());
    return AnswerScore(score, interview, outlook, Json::lenientString(o, QStringLiteral("summary")),
                       RecordJson::textListOrEmpty(o, QStringLiteral("focus")));
}

QJsonObject AnswerScore::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("score"), score);
    o.insert(QStringLiteral("isInterview"), isInterview);
    if (outlook)
        o.insert(QStringLiteral("outlook"), rawValue(*outlook));
    o.insert(QStringLiteral("summary"), summary);
    o.insert(QStringLiteral("focus"), QJsonArray::fromStringList(focus));
    return o;
}

} // namespace doduvadiv
