#pragma once

#include "records/Hint.h"
#include "records/HintResearch.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// One glossary term, folded from every hint that named it; derived on demand
// by TermIndex and never stored.
struct TermEntry {
    QString key;         // UserProfile::termKey of the term
    QString term;        // as the most recently folded hint wrote it
    QString explanation; // the most recent non-empty one
    std::optional<HintResearch> research;
    qint64 unfamiliarity = 0; // the highest of its hints
    Hint::Rating rating = Hint::Rating::ProbablyKnown;
    std::optional<QString> source;
    std::optional<QString> heardAs;
    QStringList meetingIDs; // distinct, oldest meeting first
    QDateTime lastSeen;     // start of the latest meeting that hinted it
    int timesSeen = 0;      // always meetingIDs.size()
    bool known = false;
    Hint latestHint;
    QString latestMeetingID;

    const QString &id() const { return key; }
    bool operator==(const TermEntry &) const = default;
};

} // namespace doduvadiv
