#pragma once

#include "records/MeetingRecord.h"

#include <QStringList>
#include <optional>

namespace doduvadiv {

// How the user spoke in a recorded meeting: share of the words, pace,
// fillers, longest turn, questions and tips. Computed on demand from the
// stored transcript; pure, any thread.
struct SpeakingStats {
    double talkShare = 0;                 // 0...1
    std::optional<qint64> wordsPerMinute; // absent when it cannot be trusted
    qint64 fillerCount = 0;
    double fillersPerMinute = 0;
    QStringList topFillers; // at most three, most frequent first
    double longestStretch = 0; // seconds
    qint64 questionsAsked = 0;
    double yourMinutes = 0;
    QStringList tips;

    // None when fewer than three of the user's lines remain once echoes of
    // the call are dropped.
    static std::optional<SpeakingStats> measure(const MeetingRecord &meeting);
    static QStringList tipsFor(const SpeakingStats &stats, qsizetype people);

    bool operator==(const SpeakingStats &) const = default;
};

} // namespace doduvadiv
