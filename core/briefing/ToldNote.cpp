/*
 * Stores a told note as a JSON object and reads it back. Both directions must use the same four
 * keys: the reader requires each of them, so renaming one on the writing side alone makes saved
 * notes unreadable.
 */
#include "briefing/ToldNote.h"

#include "base/JSON.h"
#include "records/RecordJSON.h"

namespace doduvadiv {

ToldNote ToldNote::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("ToldNote"));
    return ToldNote{RecordJSON::uuid(r, QStringLiteral("id")), RecordJSON::uuid(r, QStringLiteral("conversation")),
                    r.string(QStringLiteral("text")), r.date(QStringLiteral("date"))};
}

QJsonObject ToldNote::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("conversation"), conversation},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("date"), JSON::formatDate(date)}};
}

} // namespace doduvadiv
