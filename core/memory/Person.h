#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// Someone the user met, merged from the attendee lists of recorded meetings
// (PeopleIndex::build). Plain value.
struct Person {
    QString id;                   // lower-cased e-mail, else the normalised name
    QString name;                 // as the newest meeting named them
    std::optional<QString> email; // lower-case
    QStringList meetingIDs;       // newest meeting first, no repeats
    QDateTime lastMet;            // start of the newest meeting
    QStringList openTaskIDs;      // open tasks that name this person's first name

    // The first space-separated piece of the name (the whole name when it has none).
    QString firstName() const;
    // First characters of the first two pieces, upper-cased.
    QString initials() const;

    bool operator==(const Person &) const = default;
};

} // namespace doduvadiv
