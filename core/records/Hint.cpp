#include "records/Hint.h"

#include "base/Json.h"
#include "records/RecordJson.h"

#include <QRegularExpression>

namespace doduvadiv {

Hint::Rating Hint::ratingFor(qint64 unfamiliarity) {
    if (unfamiliarity >= 80)
        return Rating::likelyNew;
    if (unfamiliarity <= 59)
        return Rating::probablyKnown;
    return Rating::maybeNew;
}

QString Hint::label(Rating rating) {
    switch (rating) {
    case Rating::likelyNew:
        return QStringLiteral("Likely new");
    case Rating::maybeNew:
        return QStringLiteral("Maybe new");
    case Rating::probablyKnown:
        return QStringLiteral("Probably known");
    }
    return {};
}

QString Hint::rawValue(Status status) {
    switch (status) {
    case Status::ready:
        return QStringLiteral("ready");
    case Status::checking:
        return QStringLiteral("checking");
    case Status::workspace:
        return QStringLiteral("workspace");
    }
    return {};
}

std::optional<Hint::Status> Hint::statusFromRaw(const QString &raw) {
    for (Status s : {Status::ready, Status::checking, Status::workspace})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

bool Hint::isAboutTranscript(const QString &text) {
    static const QRegularExpression re(
        QStringLiteral("transcription error|mis-?heard|mis-?transcri|speech-to-text|transcript(ion)? (glitch|mistake)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

Hint Hint::fromJson(const QJsonObject &object) {
    Json::Reader r(object, QStringLiteral("Hint"));
    Hint h;
    h.id = RecordJson::uuid(r, QStringLiteral("id"));
    h.term = r.string(QStringLiteral("term"));
    h.explanation = r.string(QStringLiteral("explanation"));
    h.unfamiliarity = r.integer(QStringLiteral("unfamiliarity"));
    h.reason = r.string(QStringLiteral("reason"));
    h.source = r.optionalString(QStringLiteral("source"));
    h.status = RecordJson::enumeration<Status>(r, QStringLiteral("status"), &statusFromRaw);
    h.time = RecordJson::meetingTime(r.number(QStringLiteral("time")));
    h.heardAs = r.optionalString(QStringLiteral("heardAs"));
    h.research = RecordJson::optionalRecord<HintResearch>(r, QStringLiteral("research"));
    return h;
}

QJsonObject Hint::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("term"), term);
    o.insert(QStringLiteral("explanation"), explanation);
    o.insert(QStringLiteral("unfamiliarity"), unfamiliarity);
    o.insert(QStringLiteral("reason"), reason);
    Json::insertOptional(o, QStringLiteral("source"), source);
    o.insert(QStringLiteral("status"), rawValue(status));
    o.insert(QStringLiteral("time"), time);
    Json::insertOptional(o, QStringLiteral("heardAs"), heardAs);
    if (research)
        o.insert(QStringLiteral("research"), research->toJson());
    return o;
}

} // namespace doduvadiv
