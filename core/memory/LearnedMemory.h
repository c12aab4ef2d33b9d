#pragma once

#include "records/GlossaryEntry.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;

// The built-in learned memory of one workspace ("memory.json"): terms heard
// in meetings, a window of the newest dated facts, attendee counts and the
// meetings already learned. A plain value owned by the app model; nothing
// here touches the disk (MemoryStore does).
struct LearnedMemory {
    struct Term {
        QString term;
        QString meaning;
        QString source;
        qint64 timesSeen = 0;
        QDateTime lastSeen;
        bool operator==(const Term &) const = default;
    };
    struct Fact {
        QString text;
        QString meeting;
        QDateTime date;
        bool operator==(const Fact &) const = default;
    };

    static constexpr int maxFacts = 400;

    QMap<QString, Term> terms;    // normalised term key → term
    std::vector<Fact> facts;      // oldest first
    QMap<QString, qint64> people; // attendee name as listed → count
    QSet<QString> learnedMeetings; // meeting UUIDs

    // Key of a term: white space and punctuation trimmed from both ends, lower-cased.
    static QString termKey(const QString &term);
    // The keyword set matching uses across the program: lower-cased words of
    // at least 3 characters, split at anything but letters and numbers, stop
    // words removed.
    static QSet<QString> words(const QString &text);

    // Learns terms, facts and attendee counts of one meeting, once per meeting.
    void learn(const MeetingRecord &record);
    // Undoes `learn` for a meeting that was learned; otherwise changes nothing.
    void forget(const MeetingRecord &record);
    // Appends the texts as facts, skipping those already held (any case).
    void remember(const QStringList &texts, const QString &from, const QDateTime &date);

    // The facts sharing most keywords with the query (the meeting label
    // counts too), newer first among equals; the newest facts when the query
    // has no keywords.
    std::vector<Fact> relevantFacts(const QString &query, int limit) const;
    // relevantFacts as lines "- (Mar 4, Weekly sync) text", in the current
    // locale and time zone.
    QString digest(const QString &query, int limit) const;
    // The most recently seen terms, newest first.
    std::vector<GlossaryEntry> glossary(int limit) const;

    // Strict: every member required; throws DecodeError.
    static LearnedMemory fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const LearnedMemory &) const = default;
};

} // namespace doduvadiv
