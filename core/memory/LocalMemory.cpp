/*
 * Flattens facts, terms and person notes into one list, indexes their labels and texts, and
 * answers a query with the best-scoring entries as lines. Update has to run first: until then the
 * list is empty and a query returns an empty string. The list and the match index are replaced
 * together and built in the same order, so a score's position is also its item's position.
 */
#include "memory/LocalMemory.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace doduvadiv {

QString LocalMemory::signature(const LearnedMemory &memory, const std::vector<PersonNote> &people) {
    // Once the fact list is full, adding one drops another and the size stays the same. The hash
    // of the last text is what still reveals the addition.
    const size_t lastHash = memory.facts.empty() ? 0 : qHash(memory.facts.back().text);
    std::optional<QDateTime> latest;
    for (const PersonNote &note : people)
        if (!latest || note.gatheredAt > *latest)
            latest = note.gatheredAt;
    const QString gathered =
        latest ? QString::number(double(latest->toMSecsSinceEpoch()) / 1000.0, 'f', 3) : QStringLiteral("0.0");
    return QStringList{QString::number(memory.facts.size()), QString::number(lastHash),
                       QString::number(memory.terms.size()), QString::number(people.size()), gathered}
        .join(QLatin1Char('/'));
}

void LocalMemory::update(const LearnedMemory &memory, const std::vector<PersonNote> &people) {
    QString next = signature(memory, people);
    // A computed signature contains slashes, so it never equals the empty initial one and the
    // first call builds the index even for empty inputs.
    if (next == m_signature)
        return;
    m_signature = std::move(next);

    std::vector<Item> items;
    items.reserve(memory.facts.size() + size_t(memory.terms.size()) + people.size());
    for (const LearnedMemory::Fact &fact : memory.facts)
        items.push_back({fact.text, fact.meeting, fact.date});
    for (const LearnedMemory::Term &term : memory.terms)
        items.push_back({term.term + QStringLiteral(": ") + term.meaning, QStringLiteral("Term from ") + term.source,
                         term.lastSeen});
    for (const PersonNote &note : people)
        items.push_back({note.name + QStringLiteral(": ") + note.about, QStringLiteral("Person note"), note.gatheredAt});

    std::vector<TextMatch::Document> documents;
    documents.reserve(items.size());
    for (const Item &item : items)
        documents.push_back({item.label, item.text});
    m_items = std::move(items);
    m_match = TextMatch(documents);
}

QString LocalMemory::line(const Item &item) {
    const QString day =
        item.date ? item.date->toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("undated");
    return QStringLiteral("- (") + day + QStringLiteral(", ") + item.label + QStringLiteral(") ") + item.text;
}

std::vector<size_t> LocalMemory::ranked(const std::vector<double> &scores, const std::vector<Item> &items, int limit) {
    const size_t n = std::min(scores.size(), items.size());
    if (n == 0 || limit <= 0)
        return {};
    const double best = *std::max_element(scores.begin(), scores.begin() + qsizetype(n));
    // Without this exit a best score of 0 would give a threshold of 0, and items that match
    // nothing would be kept.
    if (best <= 0)
        return {};
    std::vector<size_t> kept;
    // With scores 8, 2 and 1.9 the threshold is 2, so the first two are kept and the third is
    // dropped.
    for (size_t i = 0; i < n; ++i)
        if (scores[i] >= 0.25 * best)
            kept.push_back(i);
    std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) {
        if (scores[a] != scores[b])
            return scores[a] > scores[b];
        return items[a].date > items[b].date; // an absent date is the smallest
    });
    if (kept.size() > size_t(limit))
        kept.resize(size_t(limit));
    return kept;
}

QString LocalMemory::context(const QString &query, int limit) const {
    if (m_items.empty() || limit <= 0)
        return {};
    QStringList lines;
    for (size_t i : ranked(m_match.scores(query), m_items, limit))
        lines << line(m_items[i]);
    return lines.join(QLatin1Char('\n'));
}

} // namespace doduvadiv
