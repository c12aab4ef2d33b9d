#include "records/AnswerReview.h"

#include "base/Error.h"
#include "base/Json.h"
#include "records/RecordJson.h"

namespace doduvadiv {

QString AnswerReview::rawValue(Verdict verdict) {
    switch (verdict) {
    case Verdict::strong:
        return QStringLiteral("strong");
    case Verdict::okay:
        return QStringLiteral("okay");
    case Verdict::weak:
        return QStringLiteral("weak");
    case Verdict::missed:
        return QStringLiteral("missed");
    }
    return {};
}

std::optional<AnswerReview::Verdict> AnswerReview::verdictFrom(const QString &text) {
    const QString lower = text.toLower();
    for (Verdict v : {Verdict::strong, Verdict::okay, Verdict::weak, Verdict::missed})
        if (rawValue(v) == lower)
            return v;
    return std::nullopt;
}

AnswerReview AnswerReview::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("AnswerReview: not an object"));
    return fromJson(value.toObject());
}

AnswerReview AnswerReview::fromJson(const QJsonObject &o) {
    AnswerReview r;
    r.id = Json::normalizedUUID(Json::lenientString(o, QStringLiteral("id"))).value_or(Json::newUUID());
    r.question = Json::lenientString(o, QStringLiteral("question"));
    r.at = Json::lenientString(o, QStringLiteral("at"));
    r.yourAnswer = Json::lenientString(o, QStringLiteral("yourAnswer"));
    r.verdict = verdictFrom(Json::lenientString(o, QStringLiteral("verdict"))).value_or(Verdict::okay);
    r.wentWell = RecordJson::textListOrEmpty(o, QStringLiteral("wentWell"));
    r.improve = RecordJson::textListOrEmpty(o, QStringLiteral("improve"));
    r.betterAnswer = Json::lenientString(o, QStringLiteral("betterAnswer"));
    return r;
}

QJsonObject AnswerReview::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("question"), question);
    o.insert(QStringLiteral("at"), at);
    o.insert(QStringLiteral("yourAnswer"), yourAnswer);
    o.insert(QStringLiteral("verdict"), rawValue(verdict));
    o.insert(QStringLiteral("wentWell"), QJsonArray::fromStringList(wentWell));
    o.insert(QStringLiteral("improve"), QJsonArray::fromStringList(improve));
    o.insert(QStringLiteral("betterAnswer"), betterAnswer);
    return o;
}

} // namespace doduvadiv
