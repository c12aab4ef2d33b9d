#include "records/AnswerReview.h"

#include "base/Json.h"

#include <array>

namespace doduvadiv {

namespace {
const std::array<const char *, 4> kVerdicts{"strong", "okay", "weak", "missed"};

QStringList strictStrings(const QJsonObject &o, const QString &key) {
    // A list with anything but text in it does not decode: the field falls back to empty.
    QStringList out;
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        return out;
    for (const QJsonValue &e : v.toArray()) {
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

AnswerReview AnswerReview::fromJson(const QJsonObject &o) {
    AnswerReview r;
    const QJsonValue id = o.value(QStringLiteral("id"));
    if (id.isString() && Json::isUUID(id.toString()))
        r.id = id.toString().toUpper();
    else
        r.id = Json::newUUID();
    r.question = Json::lenientString(o, QStringLiteral("question"));
    r.at = Json::lenientString(o, QStringLiteral("at"));
    r.yourAnswer = Json::lenientString(o, QStringLiteral("yourAnswer"));
    const QJsonValue verdict = o.value(QStringLiteral("verdict"));
    r.verdict = verdict.isString() ? verdictFrom(verdict.toString()).value_or(Verdict::Okay) : Verdict::Okay;
    r.wentWell = strictStrings(o, QStringLiteral("wentWell"));
    r.improve = strictStrings(o, QStringLiteral("improve"));
    r.betterAnswer = Json::lenientString(o, QStringLiteral("betterAnswer"));
    return r;
}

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
