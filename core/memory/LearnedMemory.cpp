/*
 * Folds meetings into terms, dated facts, attendee counts and a set of learned ids, and reads them
 * back as ranked facts, note lines or glossary entries. The id set guards both directions:
 * learning skips an id already in it, and forgetting skips one that is not. Facts stay in the
 * order they were added, which trimming and the lookup without keywords both rely on. The two JSON
 * functions carry the same four collections to and from storage.
 */
#include "memory/LearnedMemory.h"

#include "base/JSON.h"
#include "base/Keywords.h"
#include "records/MeetingRecord.h"
#include "base/Text.h"

#include <QLocale>
#include <algorithm>

namespace doduvadiv {

namespace {

// Learning and forgetting share this test, so for an unchanged record the counts lowered later are
// those of the same hints that raised them. A workspace hint passes even without a source; other
// hints need one.
bool qualifies(const Hint &hint) { return hint.status == Hint::Status::Workspace || hint.source.has_value(); }

// Keeps the newest maxFacts facts.
void trimFacts(std::vector<LearnedMemory::Fact> &facts) {
    // The size test also protects the subtraction: with fewer than maxFacts facts, end() -
    // maxFacts would point before the first element. With 403 facts, the first 3 are erased.
    if (facts.size() > size_t(LearnedMemory::maxFacts))
        facts.erase(facts.begin(), facts.end() - LearnedMemory::maxFacts);
}

} // namespace

QString LearnedMemory::termKey(const QString &term) { return Text::normalizedKey(term); }

QSet<QString> LearnedMemory::words(const QString &text) { return Keywords::words(text); }

void LearnedMemory::learn(const MeetingRecord &record) {
    if (learnedMeetings.contains(record.id))
        return;
    learnedMeetings.insert(record.id);
    const QString title = record.displayTitle();

    for (const Hint &hint : record.hints) {
        if (!qualifies(hint))
            continue;
        const QString key = termKey(hint.term);
        // A new entry starts at 0 because the increment below counts this sighting. The term's
        // spelling and source stay those of the first sighting, while meaning and lastSeen are
        // overwritten by whichever meeting is learned last, even if it took place earlier.
        auto it = terms.find(key);
        if (it == terms.end())
            it = terms.insert(key, Term{hint.term, hint.explanation, hint.source.value_or(title), 0, record.startedAt});
        it->meaning = hint.research ? hint.research->summary : hint.explanation;
        it->timesSeen += 1;
        it->lastSeen = record.startedAt;
    }

    if (record.summary) {
        for (const QString &point : record.summary->keyPoints)
            facts.push_back({point, title, record.startedAt});
        for (const QString &item : record.summary->actionItems)
            facts.push_back({QStringLiteral("Action item: ") + item, title, record.startedAt});
    }
    if (record.answers) {
        for (const SuggestedAnswer &answer : *record.answers) {
            if (answer.status != SuggestedAnswer::Status::Ready || !answer.forYou())
                continue;
            facts.push_back({QStringLiteral("Asked \"") + answer.question + QStringLiteral("\"; suggested: ") +
                                 answer.opener,
                             title, record.startedAt});
        }
    }

    for (const QString &name : record.attendees)
        people[name] += 1;
    trimFacts(facts);
}

void LearnedMemory::forget(const MeetingRecord &record) {
    if (!learnedMeetings.remove(record.id))
        return;
    const QString title = record.displayTitle();
    // Facts hold no meeting id, so title and start time together stand in for one. Both must equal
    // what was stored when the meeting was learned.
    std::erase_if(facts, [&](const Fact &f) { return f.meeting == title && f.date == record.startedAt; });

    for (const Hint &hint : record.hints) {
        if (!qualifies(hint))
            continue;
        auto it = terms.find(termKey(hint.term));
        if (it == terms.end())
            continue;
        // A term seen in one meeting drops from 1 to 0 and is erased; one at 3 stays with 2. Only
        // the count is wound back: a surviving term keeps its current meaning and lastSeen.
        if (--it->timesSeen < 1)
            terms.erase(it);
    }
    for (const QString &name : record.attendees) {
        // Reading with a default does not create an entry. An unknown name gives 0 - 1 = -1 and
        // takes the remove branch, which does nothing for a missing key.
        const qint64 left = people.value(name, 0) - 1;
        if (left < 1)
            people.remove(name);
        else
            people.insert(name, left);
    }
}

void LearnedMemory::remember(const QStringList &texts, const QString &from, const QDateTime &date) {
    // Lower-casing the held texts once makes each check a hash lookup instead of a scan over the
    // facts. Only the text is compared, so the same words noted from another meeting count as
    // held.
    QSet<QString> held;
    held.reserve(qsizetype(facts.size()));
    for (const Fact &f : facts)
        held.insert(f.text.toLower());
    for (const QString &text : texts)
        if (!held.contains(text.toLower()))
            facts.push_back({text, from, date});
    trimFacts(facts);
}

std::vector<LearnedMemory::Fact> LearnedMemory::relevantFacts(const QString &query, int limit) const {
    // A negative limit must become 0 before the cast, since as size_t it would turn into a huge
    // count.
    const size_t wanted = size_t(std::max(limit, 0));
    const QSet<QString> asked = words(query);
    std::vector<Fact> out;
    // Without keywords nothing can be scored, so facts are taken from the back. Newest here means
    // last added; the dates are not compared.
    if (asked.isEmpty()) {
        for (auto it = facts.rbegin(); it != facts.rend() && out.size() < wanted; ++it)
            out.push_back(*it);
        return out;
    }
    // Pointers avoid copying facts that are sorted but not returned. They stay valid because
    // nothing in this method changes the vector.
    std::vector<std::pair<qsizetype, const Fact *>> scored;
    for (const Fact &f : facts) {
        const QSet<QString> own = words(f.text + QLatin1Char(' ') + f.meeting);
        // The score counts distinct query keywords, however often a fact repeats them. If asked
        // holds budget, review and launch, the fact "Launch moved" from "Budget sync" scores 2.
        qsizetype score = 0;
        for (const QString &w : asked)
            score += own.contains(w) ? 1 : 0;
        if (score >= 1)
            scored.emplace_back(score, &f);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second->date > b.second->date;
    });
    for (size_t i = 0; i < scored.size() && i < wanted; ++i)
        out.push_back(*scored[i].second);
    return out;
}

QString LearnedMemory::digest(const QString &query, int limit) const {
    const QLocale locale;
    QStringList lines;
    for (const Fact &f : relevantFacts(query, limit))
        lines << QStringLiteral("- (") + locale.toString(f.date.toLocalTime(), QStringLiteral("MMM d")) +
                     QStringLiteral(", ") + f.meeting + QStringLiteral(") ") + f.text;
    return lines.join(QLatin1Char('\n'));
}

std::vector<GlossaryEntry> LearnedMemory::glossary(int limit) const {
    std::vector<const Term *> sorted;
    sorted.reserve(size_t(terms.size()));
    for (const Term &t : terms)
        sorted.push_back(&t);
    // The map is walked in key order and the sort is stable, so terms with the same lastSeen come
    // out by key.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Term *a, const Term *b) { return a->lastSeen > b->lastSeen; });
    std::vector<GlossaryEntry> out;
    // The last argument becomes true from the third sighting on.
    for (size_t i = 0; i < sorted.size() && i < size_t(std::max(limit, 0)); ++i)
        out.emplace_back(sorted[i]->term, sorted[i]->meaning, QStringLiteral("Past meetings: ") + sorted[i]->source,
                         sorted[i]->timesSeen > 2);
    return out;
}

LearnedMemory LearnedMemory::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("LearnedMemory"));
    LearnedMemory m;
    for (const QJsonValue &v : r.array(QStringLiteral("facts"))) {
        JSON::Reader f = JSON::Reader::of(v, QStringLiteral("LearnedMemory.Fact"));
        m.facts.push_back({f.string(QStringLiteral("text")), f.string(QStringLiteral("meeting")), f.date(QStringLiteral("date"))});
    }
    for (const QString &id : r.stringList(QStringLiteral("learnedMeetings"))) {
        // Set lookups are case-sensitive, so ids are brought to upper case; one UUID stored in two
        // spellings becomes a single entry.
        if (!JSON::isUUID(id))
            r.fail(QStringLiteral("learnedMeetings"), QStringLiteral("holds a text that is not a UUID"));
        m.learnedMeetings.insert(id.toUpper());
    }
    const QJsonObject people = r.object(QStringLiteral("people"));
    for (auto it = people.begin(); it != people.end(); ++it) {
        // Counts are stored as bare numbers under the person's name, while the reader works on
        // fields of an object. Wrapping each value as {"n": value} lets the same integer reading
        // apply.
        JSON::Reader one(QJsonObject{{QStringLiteral("n"), it.value()}}, QStringLiteral("LearnedMemory.people"));
        m.people.insert(it.key(), one.integer(QStringLiteral("n")));
    }
    const QJsonObject terms = r.object(QStringLiteral("terms"));
    for (auto it = terms.begin(); it != terms.end(); ++it) {
        JSON::Reader t = JSON::Reader::of(it.value(), QStringLiteral("LearnedMemory.Term"));
        m.terms.insert(it.key(), Term{t.string(QStringLiteral("term")), t.string(QStringLiteral("meaning")),
                                      t.string(QStringLiteral("source")), t.integer(QStringLiteral("timesSeen")),
                                      t.date(QStringLiteral("lastSeen"))});
    }
    return m;
}

QJsonObject LearnedMemory::toJson() const {
    QJsonArray factArray;
    for (const Fact &f : facts)
        factArray.append(QJsonObject{{QStringLiteral("date"), JSON::formatDate(f.date)},
                                     {QStringLiteral("meeting"), f.meeting},
                                     {QStringLiteral("text"), f.text}});
    QJsonArray meetings;
    // A QSet has no fixed order, so equal memories can list their ids in different orders.
    for (const QString &id : learnedMeetings)
        meetings.append(id);
    QJsonObject peopleObject;
    for (auto it = people.begin(); it != people.end(); ++it)
        peopleObject.insert(it.key(), it.value());
    QJsonObject termObject;
    for (auto it = terms.begin(); it != terms.end(); ++it)
        termObject.insert(it.key(), QJsonObject{{QStringLiteral("lastSeen"), JSON::formatDate(it->lastSeen)},
                                                {QStringLiteral("meaning"), it->meaning},
                                                {QStringLiteral("source"), it->source},
                                                {QStringLiteral("term"), it->term},
                                                {QStringLiteral("timesSeen"), it->timesSeen}});
    return QJsonObject{{QStringLiteral("facts"), factArray},
                       {QStringLiteral("learnedMeetings"), meetings},
                       {QStringLiteral("people"), peopleObject},
                       {QStringLiteral("terms"), termObject}};
}

} // namespace doduvadiv
