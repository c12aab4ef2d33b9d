/*
 * Reads and writes the record of one end-of-day review and saves the list of them. Reading and
 * writing use the same keys, so a field added on one side must be added on the other, or it is
 * lost on the next load and save. Two small queries tell whether a review counts for a given space
 * and whether it learned something.
 */
#include "learning/DailyReview.h"

#include "base/JSON.h"
#include "records/RecordJSON.h"

namespace doduvadiv {

DailyReview::TermFix DailyReview::TermFix::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("DailyReview.TermFix"));
    return {r.string(QStringLiteral("term")), r.string(QStringLiteral("meaning"))};
}

QJsonObject DailyReview::TermFix::toJson() const {
    return {{QStringLiteral("term"), term}, {QStringLiteral("meaning"), meaning}};
}

DailyReview::Merge DailyReview::Merge::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("DailyReview.Merge"));
    return {r.string(QStringLiteral("term")), r.string(QStringLiteral("into"))};
}

QJsonObject DailyReview::Merge::toJson() const {
    return {{QStringLiteral("term"), term}, {QStringLiteral("into"), into}};
}

bool DailyReview::belongs(const std::optional<QString> &toSpace) const {
    if (!toSpace)
        return true;
    // All three conditions must hold: a review with a space but without the scoped flag belongs to
    // no single space, and neither does a scoped one without a space. Case is ignored, so a
    // lower-case UUID still matches the stored upper-case one.
    return scoped.value_or(false) && space && space->compare(*toSpace, Qt::CaseInsensitive) == 0;
}

bool DailyReview::learnedAnything() const {
    // The summary is not looked at either, so a review with only a summary and lessons counts as
    // having learned nothing.
    return !facts.isEmpty() || !removed.isEmpty() || !terms.empty() || !known.isEmpty() || !researched.empty();
}

DailyReview DailyReview::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("DailyReview"));
    DailyReview d;
    d.id = RecordJSON::uuid(r, QStringLiteral("id"));
    d.date = r.date(QStringLiteral("date"));
    d.meetings = r.stringList(QStringLiteral("meetings"));
    d.summary = r.string(QStringLiteral("summary"));
    d.facts = r.stringList(QStringLiteral("facts"));
    d.removed = r.stringList(QStringLiteral("removed"));
    d.terms = r.list<TermFix>(QStringLiteral("terms"));
    d.known = r.stringList(QStringLiteral("known"));
    d.lessons = r.stringList(QStringLiteral("lessons"));
    d.researched = r.list<TermFix>(QStringLiteral("researched"));
    // From here on the keys are optional, so a stored review without them still loads; making one
    // of them required would turn such a review into a decode error.
    d.scoped = r.optionalBoolean(QStringLiteral("scoped"));
    d.space = RecordJSON::optionalUUID(r, QStringLiteral("space"));
    d.merges = r.optionalList<Merge>(QStringLiteral("merges"));
    return d;
}

QJsonObject DailyReview::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("date"), JSON::formatDate(date)},
                  {QStringLiteral("meetings"), JSON::toValue(meetings)},
                  {QStringLiteral("summary"), summary},
                  {QStringLiteral("facts"), JSON::toValue(facts)},
                  {QStringLiteral("removed"), JSON::toValue(removed)},
                  {QStringLiteral("terms"), JSON::toValue(terms)},
                  {QStringLiteral("known"), JSON::toValue(known)},
                  {QStringLiteral("lessons"), JSON::toValue(lessons)},
                  {QStringLiteral("researched"), JSON::toValue(researched)}};
    JSON::insertOptional(o, QStringLiteral("scoped"), scoped);
    JSON::insertOptional(o, QStringLiteral("space"), space);
    JSON::insertOptional(o, QStringLiteral("merges"), merges);
    return o;
}

bool DailyReviewStore::save(const std::vector<DailyReview> &reviews) const {
    if (reviews.size() <= std::size_t(keep))
        return m_store.save(reviews);
    // Saving cuts to the last `keep` entries: with 62 reviews the first two, the oldest, are left
    // out of the file. The caller's own list is not shortened.
    return m_store.save(std::vector<DailyReview>(reviews.end() - keep, reviews.end()));
}

} // namespace doduvadiv
