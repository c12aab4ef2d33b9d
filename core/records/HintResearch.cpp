/*
 * Reads and writes the research attached to a hint, forgiving bad fields one by one. The
 * QJsonValue overloads only check that they hold an object and pass it on; the object overloads
 * share one template per type, so both parsers give the same result. Each link is read by its own
 * reader, called from the loop over the list.
 */
#include "records/HintResearch.h"

#include "base/SimdJSON.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "records/RecordJSON.h"

namespace doduvadiv {

HintResearch::Link HintResearch::Link::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("HintResearch.Link: not an object"));
    return fromJson(value.toObject());
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> HintResearch::Link readHintResearchLink(const Object &o) {
    HintResearch::Link l;
    l.title = JSON::lenientString(o, QStringLiteral("title"));
    l.url = JSON::lenientOptionalString(o, QStringLiteral("url"));
    if (l.url && !l.url->startsWith(QLatin1String("http")))
        l.url.reset();
    l.source = JSON::lenientOptionalString(o, QStringLiteral("source"));
    return l;
}
} // namespace

HintResearch::Link HintResearch::Link::fromJson(const QJsonObject &o) { return readHintResearchLink(o); }

HintResearch::Link HintResearch::Link::fromJson(const JSON::SimdObject &o) { return readHintResearchLink(o); }

QJsonObject HintResearch::Link::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("title"), title);
    JSON::insertOptional(o, QStringLiteral("url"), url);
    JSON::insertOptional(o, QStringLiteral("source"), source);
    return o;
}

HintResearch HintResearch::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("HintResearch: not an object"));
    return fromJson(value.toObject());
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> HintResearch readHintResearch(const Object &o) {
    HintResearch r;
    r.summary = JSON::lenientString(o, QStringLiteral("summary"));
    r.details = RecordJSON::textListOrEmpty(o, QStringLiteral("details"));
    const auto links = o.value(QStringLiteral("links"));
    if (links.isArray()) {
        // One element that is not an object spoils the whole list.
        for (const auto &v : links.toArray()) {
            if (!v.isObject()) {
                // Links already read are discarded too: an object, then the number 5, then another
                // object gives an empty list. The remaining fields are still read.
                r.links.clear();
                break;
            }
            r.links.push_back(HintResearch::Link::fromJson(v.toObject()));
        }
    }
    r.people = RecordJSON::textListOrEmpty(o, QStringLiteral("people"));
    // The fallback is the current time, so reading the same undated JSON twice can give records
    // that do not compare equal. Writing the record out fixes the date for later reads.
    if (auto at = JSON::lenientDate(o, QStringLiteral("researchedAt")))
        r.researchedAt = *at;
    else
        r.researchedAt = Clock::shared()->now();
    return r;
}
} // namespace

HintResearch HintResearch::fromJson(const QJsonObject &o) { return readHintResearch(o); }

HintResearch HintResearch::fromJson(const JSON::SimdObject &o) { return readHintResearch(o); }

QJsonObject HintResearch::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("summary"), summary);
    o.insert(QStringLiteral("details"), QJsonArray::fromStringList(details));
    // Lists are written even when empty, whereas a link's absent url or source goes through
    // insertOptional.
    o.insert(QStringLiteral("links"), JSON::toValue(links));
    o.insert(QStringLiteral("people"), QJsonArray::fromStringList(people));
    o.insert(QStringLiteral("researchedAt"), JSON::formatDate(researchedAt));
    return o;
}

} // namespace doduvadiv
