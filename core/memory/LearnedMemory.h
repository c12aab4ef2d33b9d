#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <vector>

namespace doduvadiv {

// The built-in learned memory of one workspace ("memory.json").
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

    // Strict: every member required; throws DecodeError.
    static LearnedMemory fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const LearnedMemory &) const = default;
};

} // namespace doduvadiv
