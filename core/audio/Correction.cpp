/*
 * Replaces misheard phrases with their corrections in a single text or throughout a meeting
 * record, and reads and writes the corrections as JSON. Both apply overloads sort with
 * longestFirst and then run applyInOrder, which passes the text through one correction after
 * another.
 */
#include "audio/Correction.h"

#include "base/JSON.h"
#include "base/TermMatch.h"
#include "base/Text.h"
#include "records/RecordJSON.h"

#include <algorithm>

namespace doduvadiv {

Correction Correction::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("Correction"));
    Correction c;
    c.id = RecordJSON::uuid(r, QStringLiteral("id"));
    c.heard = r.string(QStringLiteral("heard"));
    c.correct = r.string(QStringLiteral("correct"));
    c.createdAt = r.date(QStringLiteral("createdAt"));
    return c;
}

QJsonObject Correction::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("heard"), heard);
    o.insert(QStringLiteral("correct"), correct);
    o.insert(QStringLiteral("createdAt"), JSON::formatDate(createdAt));
    return o;
}

namespace {
// Longer phrases go first, so that a correction for "Anna" cannot break up "Anna Lee" before its
// own correction has run. Equal lengths keep their list order. The result points into
// `corrections`, which must outlive it unchanged.
std::vector<const Correction *> longestFirst(const std::vector<Correction> &corrections) {
    std::vector<const Correction *> order;
    order.reserve(corrections.size());
    for (const Correction &c : corrections)
        order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](const Correction *a, const Correction *b) {
        return Text::characterCount(a->heard) > Text::characterCount(b->heard);
    });
    return order;
}

QString applyInOrder(const std::vector<const Correction *> &order, QString text) {
    for (const Correction *c : order) {
        // A phrase of blanks alone has nothing to look for and is skipped.
        const QString phrase = Text::trimmedBlanks(c->heard);
        if (phrase.isEmpty())
            continue;
        // Each correction works on the previous one's result, so they can chain: with "Jon Smit"
        // to "John Smith" and then "Smith" to "Smyth", "Jon Smit" ends as "John Smyth".
        text = TermMatch::replaceAll(text, phrase, c->correct);
    }
    return text;
}
} // namespace

QString Correction::apply(const std::vector<Correction> &corrections, const QString &text) {
    if (corrections.empty())
        return text;
    return applyInOrder(longestFirst(corrections), text);
}

MeetingRecord Correction::apply(const std::vector<Correction> &corrections, const MeetingRecord &record) {
    MeetingRecord copy = record;
    if (corrections.empty())
        return copy;
    // Sorted once and reused for every text in the record.
    const auto order = longestFirst(corrections);
    for (MeetingRecord::Line &line : copy.transcript)
        line.text = applyInOrder(order, line.text);
    for (Hint &hint : copy.hints) {
        hint.term = applyInOrder(order, hint.term);
        hint.explanation = applyInOrder(order, hint.explanation);
    }
    // The summary is optional; fields not rewritten in this function keep their copied values.
    if (copy.summary) {
        copy.summary->summary = applyInOrder(order, copy.summary->summary);
        for (QString &p : copy.summary->keyPoints)
            p = applyInOrder(order, p);
        for (QString &a : copy.summary->actionItems)
            a = applyInOrder(order, a);
    }
    return copy;
}

} // namespace doduvadiv
