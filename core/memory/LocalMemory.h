#pragma once

#include "memory/LearnedMemory.h"
#include "memory/PersonNote.h"
#include "records/TextMatch.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv {

// The on-device index over what the workspace remembers: the learned facts
// and terms and the notes on people, ranked against a question and returned
// as dated note lines for Ask answers. Lives on the main thread; `update`
// rebuilds only when a cheap signature of its inputs changes, so it can run
// before every query, even while the user types.
class LocalMemory {
public:
    struct Item {
        QString text;
        QString label; // where the note comes from; indexed as the title
        std::optional<QDateTime> date;
        bool operator==(const Item &) const = default;
    };

    // Rebuilds the index when the inputs' signature changed; otherwise nothing.
    void update(const LearnedMemory &memory, const std::vector<PersonNote> &people);
    // The best items as lines "- (2025-03-04, label) text", or "" when nothing
    // matches. Items scoring under a quarter of the best are left out.
    QString context(const QString &query, int limit) const;
    // Number of indexed items.
    int count() const { return int(m_items.size()); }

    // Number of facts, hash of the last fact's text, number of terms, number
    // of notes, latest gatheredAt in seconds since 1970. Stable within one run.
    static QString signature(const LearnedMemory &memory, const std::vector<PersonNote> &people);

    // One note line: "- (<yyyy-MM-dd in the local zone, or undated>, <label>) <text>".
    static QString line(const Item &item);
    // Which items to show for their scores (one per item): those scoring at
    // least a quarter of the best, higher score first, then later date first
    // (no date counts as earliest), at most `limit`. Empty when nothing scores.
    static std::vector<size_t> ranked(const std::vector<double> &scores, const std::vector<Item> &items, int limit);

private:
    std::vector<Item> m_items;
    TextMatch m_match;
    QString m_signature;
};

} // namespace doduvadiv
