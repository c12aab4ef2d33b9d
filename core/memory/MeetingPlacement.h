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

// A meeting's words once, for scoring it against many workspaces: the
// normalised text between spaces, and its single words for the one-word
// forms (most of them) to be looked up rather than searched for.
struct Searchable {
    QString text;
    QSet<QString> words;
    bool has(const QString &form) const;
};
Searchable searchable(const MeetingRecord &record);

int score(const MeetingRecord &record, const Signals &signals);
int score(const Searchable &meeting, const Signals &signals);
// The id of a clearly better workspace, or absent.
std::optional<QString> better(const MeetingRecord &record, const Signals &current, const std::vector<Signals> &others);
// The same from scores: the current workspace's and the others' (ids other
// than the current one's), in their order.
std::optional<QString> better(int current, std::vector<std::pair<QString, int>> others);

} // namespace MeetingPlacement
} // namespace doduvadiv
