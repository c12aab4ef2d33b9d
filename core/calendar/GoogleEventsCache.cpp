/*
 * Reads and writes one saved calendar read as a JSON object. Loading and saving share one decoder,
 * so content that load refuses is also what save reports as unreadable before replacing it. Saving
 * therefore goes in a fixed order: look at the old file, let the pre-save step agree, then write.
 */
#include "calendar/GoogleEventsCache.h"

#include "base/EventLog.h"
#include "base/JSON.h"

#include <QFileInfo>

namespace doduvadiv {

namespace {
// A failed read, a document that isn't an object and a strict decoding error give the same absent
// result, so callers never see the exception.
std::optional<GoogleEventsCache::Saved> decode(const JSON::FileRead &read) {
    if (read.status != JSON::ReadStatus::Ok || !read.document.isObject())
        return std::nullopt;
    try {
        return GoogleEventsCache::Saved::fromJson(read.document.object());
    } catch (const DecodeError &) {
        return std::nullopt;
    }
}
} // namespace

GoogleEventsCache::Saved GoogleEventsCache::Saved::fromJson(const QJsonObject &object) {
    // The date encoding must match the reference seconds that toJson writes.
    JSON::Reader r(object, QStringLiteral("GoogleEventsCache.Saved"), JSON::DateEncoding::ReferenceSeconds);
    Saved s;
    s.account = r.string(QStringLiteral("account"));
    s.events = r.list<UpcomingMeeting>(QStringLiteral("events"));
    s.at = r.date(QStringLiteral("at"));
    s.until = r.optionalDate(QStringLiteral("until"));
    return s;
}

QJsonObject GoogleEventsCache::Saved::toJson() const {
    QJsonObject o{{QStringLiteral("account"), account},
                  {QStringLiteral("events"), JSON::toValue(events)},
                  {QStringLiteral("at"), JSON::referenceSeconds(at)}};
    if (until)
        o.insert(QStringLiteral("until"), JSON::referenceSeconds(*until));
    return o;
}

std::optional<GoogleEventsCache::Saved> GoogleEventsCache::load(const QDateTime &now) const {
    std::optional<Saved> saved = decode(JSON::readFile(path));
    if (!saved)
        return std::nullopt;
    // An event ending exactly at `now` counts as over.
    std::erase_if(saved->events, [&](const UpcomingMeeting &m) { return !(m.end > now); });
    return saved;
}

void GoogleEventsCache::save(const Saved &saved) const {
    const JSON::FileRead before = JSON::readFile(path);
    // Worked out before writing, while the old content is still there; a file that parses but
    // doesn't decode counts too.
    const bool unreadable = before.status == JSON::ReadStatus::Unreadable ||
                            (before.status == JSON::ReadStatus::Ok && !decode(before));
    if (!JSON::beforeSave(path, unreadable))
        return;
    if (const std::optional<QString> failure =
            JSON::writeFile(path, QJsonDocument(saved.toJson()), JSON::Format::Compact))
        EventLog::writeShared(QStringLiteral("error: couldn't save %1: %2").arg(QFileInfo(path).fileName(), *failure));
}

} // namespace doduvadiv
