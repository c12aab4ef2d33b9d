/*
 * Converts guide drafts to and from JSON and keeps them in one file as an array, at most one draft
 * per team after a save. Saving and clearing read the whole list, change it in memory and write it
 * all back. The unreadable flag set by that read is handed on to the write or removal, so the two
 * belong together.
 */
#include "learning/GuideDraft.h"

#include "base/JSON.h"
#include "quiz/StoreFile.h"

#include <QJsonArray>

#include <cmath>

namespace doduvadiv {

namespace {
std::vector<GuideDraft> decodeDrafts(const QJsonDocument &document) {
    if (!document.isArray())
        throw DecodeError(QStringLiteral("guide-drafts.json: not an array"));
    return JSON::Reader::decodeArray<GuideDraft>(document.array(), QStringLiteral("guide-drafts.json"));
}
} // namespace

GuideDraft GuideDraft::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("GuideDraft"), JSON::DateEncoding::ReferenceSeconds);
    // Dates far outside any calendar (1e300) would overflow the conversion to milliseconds.
    constexpr double farthest = 1e12;
    // The negated comparison also catches NaN, which compares false with everything; a plain >=
    // test would let it through.
    if (const double seconds = r.number(QStringLiteral("created")); !(std::fabs(seconds) < farthest))
        r.fail(QStringLiteral("created"), QStringLiteral("is not a date"));
    return GuideDraft{r.string(QStringLiteral("team")), r.string(QStringLiteral("title")),
                      r.string(QStringLiteral("body")), r.string(QStringLiteral("focus")),
                      r.date(QStringLiteral("created"))};
}

// Keys and the date's number form must match what fromJson reads, or saved drafts no longer load.
QJsonObject GuideDraft::toJson() const {
    return {{QStringLiteral("team"), team},
            {QStringLiteral("title"), title},
            {QStringLiteral("body"), body},
            {QStringLiteral("focus"), focus},
            {QStringLiteral("created"), JSON::referenceSeconds(created)}};
}

std::vector<GuideDraft> GuideDraftStore::read(bool *unreadable) const {
    // When the read yields no value, callers get an empty list, and only the flag can tell them
    // more.
    return StoreFile::read(path, decodeDrafts, unreadable).value_or(std::vector<GuideDraft>());
}

std::vector<GuideDraft> GuideDraftStore::all() const { return read(nullptr); }

std::optional<GuideDraft> GuideDraftStore::draft(const QString &team) const {
    // The list is this call's own copy, so the match can be moved out of it.
    for (GuideDraft &d : all())
        if (d.team == team)
            return std::move(d);
    return std::nullopt;
}

bool GuideDraftStore::save(const GuideDraft &draft) const {
    bool unreadable = false;
    std::vector<GuideDraft> drafts = read(&unreadable);
    // Dropping the team's old draft before appending makes this a replacement; the saved draft
    // ends up last.
    std::erase_if(drafts, [&](const GuideDraft &d) { return d.team == draft.team; });
    drafts.push_back(draft);
    return write(drafts, unreadable);
}

bool GuideDraftStore::clear(const QString &team) const {
    bool unreadable = false;
    std::vector<GuideDraft> drafts = read(&unreadable);
    std::erase_if(drafts, [&](const GuideDraft &d) { return d.team == team; });
    return write(drafts, unreadable);
}

bool GuideDraftStore::write(const std::vector<GuideDraft> &drafts, bool unreadable) const {
    // Clearing the last draft removes the file instead of leaving an empty array.
    if (drafts.empty())
        return StoreFile::remove(path, unreadable);
    return StoreFile::write(path, unreadable, QJsonDocument(JSON::toValue(drafts).toArray()), JSON::Format::Compact);
}

} // namespace doduvadiv
