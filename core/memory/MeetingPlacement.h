#pragma once

#include "memory/LearnedMemory.h"
#include "records/MeetingRecord.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv {

// Whether a saved meeting clearly belongs to another local workspace, judged
// by how many of each workspace's known terms and people it mentions.
namespace MeetingPlacement {

struct Signals {
    QString id;          // the local workspace
    QSet<QString> terms; // memory term keys of 3 or more characters
    QSet<QString> people; // lower-cased first names, without the user's own

    Signals() = default;
    Signals(QString id, QSet<QString> terms, QSet<QString> people)
        : id(std::move(id)), terms(std::move(terms)), people(std::move(people)) {}
    Signals(const QString &id, const LearnedMemory &memory, const QString &userName);
    bool operator==(const Signals &) const = default;
};

int score(const MeetingRecord &record, const Signals &signals);
// The id of a clearly better workspace, or absent.
std::optional<QString> better(const MeetingRecord &record, const Signals &current, const std::vector<Signals> &others);

} // namespace MeetingPlacement
} // namespace doduvadiv
