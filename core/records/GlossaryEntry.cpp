/*
 * Converts a glossary term to and from a JSON object; a missing or non-text term throws, while the
 * other fields are read leniently.
 */
#include "records/GlossaryEntry.h"

#include "base/Error.h"
#include "base/JSON.h"

namespace doduvadiv {

GlossaryEntry GlossaryEntry::fromJson(const QJsonObject &o) {
    const QJsonValue term = o.value(QStringLiteral("term"));
    if (!term.isString())
        throw DecodeError(QStringLiteral("GlossaryEntry: term is missing or not text"));
    GlossaryEntry e;
    e.term = term.toString();
    e.meaning = JSON::lenientString(o, QStringLiteral("meaning"));
    e.source = JSON::lenientOptionalString(o, QStringLiteral("source"));
    const QJsonValue knows = o.value(QStringLiteral("userKnows"));
    // Only a JSON true counts. A missing value, 1 or the text "true" all read as false, so the
    // term is treated as not known.
    e.userKnows = knows.isBool() && knows.toBool();
    return e;
}

QJsonObject GlossaryEntry::toJson() const {
    QJsonObject o{{QStringLiteral("term"), term}, {QStringLiteral("meaning"), meaning}};
    JSON::insertOptional(o, QStringLiteral("source"), source);
    o.insert(QStringLiteral("userKnows"), userKnows);
    return o;
}

} // namespace doduvadiv
