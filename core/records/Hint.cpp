/*
 * Turns a hint into JSON and back, and grades how new its term is likely to be. Both fromJson
 * overloads run the same template, so a hint follows one set of rules whichever parser produced
 * the object. The status travels as text: rawValue gives the spelling for writing, and
 * statusFromRaw searches those same spellings when reading. A nested research record is left to
 * its own reader and writer.
 */
#include "records/Hint.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"
#include "records/RecordJSON.h"

#include <QRegularExpression>

namespace doduvadiv {

Hint::Rating Hint::ratingFor(qint64 unfamiliarity) {
    // The two tests leave 60 to 79 for the middle grade: 80 is likely new, 79 and 60 are maybe
    // new, 59 is probably known. Values outside 0-100 are not rejected; -5 grades as 59 does and
    // 150 as 80 does.
    if (unfamiliarity >= 80)
        return Rating::LikelyNew;
    if (unfamiliarity <= 59)
        return Rating::ProbablyKnown;
    return Rating::MaybeNew;
}

QString Hint::label(Rating rating) {
    switch (rating) {
    case Rating::LikelyNew:
        return QStringLiteral("Likely new");
    case Rating::MaybeNew:
        return QStringLiteral("Maybe new");
    case Rating::ProbablyKnown:
        return QStringLiteral("Probably known");
    }
    return {};
}

QString Hint::rawValue(Status status) {
    switch (status) {
    case Status::Ready:
        return QStringLiteral("ready");
    case Status::Checking:
        return QStringLiteral("checking");
    case Status::Workspace:
        return QStringLiteral("workspace");
    }
    return {};
}

std::optional<Hint::Status> Hint::statusFromRaw(const QString &raw) {
    // A new status must be added to this list as well as to rawValue, or it would be written but
    // not recognised on reading. The comparison is exact, so "Ready" gives no status.
    for (Status s : {Status::Ready, Status::Checking, Status::Workspace})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

bool Hint::isAboutTranscript(const QString &text) {
    // Compiled once, on the first call. It matches anywhere in the text and in any case, so
    // "Probably misheard" and "MIS-HEARD" both count.
    static const QRegularExpression re(
        QStringLiteral("transcription error|mis-?heard|mis-?transcri|speech-to-text|transcript(ion)? (glitch|mistake)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> Hint readHint(const Object &object) {
    JSON::BasicReader<Object> r(object, QStringLiteral("Hint"));
    Hint h;
    h.id = RecordJSON::uuid(r, QStringLiteral("id"));
    h.term = r.string(QStringLiteral("term"));
    h.explanation = r.string(QStringLiteral("explanation"));
    h.unfamiliarity = r.integer(QStringLiteral("unfamiliarity"));
    h.reason = r.string(QStringLiteral("reason"));
    h.source = r.optionalString(QStringLiteral("source"));
    h.status = RecordJSON::enumeration<Hint::Status>(r, QStringLiteral("status"), &Hint::statusFromRaw);
    h.time = RecordJSON::meetingTime(r.number(QStringLiteral("time")));
    h.heardAs = r.optionalString(QStringLiteral("heardAs"));
    h.research = RecordJSON::optionalRecord<HintResearch>(r, QStringLiteral("research"));
    return h;
}
} // namespace

Hint Hint::fromJson(const QJsonObject &object) { return readHint(object); }

Hint Hint::fromJson(const JSON::SimdObject &object) { return readHint(object); }

QJsonObject Hint::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("term"), term);
    o.insert(QStringLiteral("explanation"), explanation);
    o.insert(QStringLiteral("unfamiliarity"), unfamiliarity);
    o.insert(QStringLiteral("reason"), reason);
    JSON::insertOptional(o, QStringLiteral("source"), source);
    o.insert(QStringLiteral("status"), rawValue(status));
    o.insert(QStringLiteral("time"), time);
    JSON::insertOptional(o, QStringLiteral("heardAs"), heardAs);
    // Without research the key is left out altogether.
    if (research)
        o.insert(QStringLiteral("research"), research->toJson());
    return o;
}

} // namespace doduvadiv
