#pragma once

#include "memory/Person.h"
#include "memory/PersonNote.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;
struct UpcomingMeeting;
struct UserProfile;
struct WorkItem;

// The people the user meets, from the plain-text attendee lists of meetings:
// which entries are groups or the user, one Person per address or name, whom
// to look up before meetings, and the look-up prompt. Pure functions; any thread.
namespace PeopleIndex {

struct Attendee {
    QString name;
    std::optional<QString> email; // lower-case
    bool operator==(const Attendee &) const = default;
};

// "Name (addr@host)", a bare address, or a name.
Attendee parse(const QString &entry);
// "mary-jo.van_dyke@x" → "Mary Jo Van Dyke".
QString nameFromEmail(const QString &address);
// A list, room, robot or scheduling-service address rather than a person.
bool isGroup(const QString &name, const std::optional<QString> &email);
bool isMe(const QString &name, const std::optional<QString> &email, const UserProfile &profile,
          const std::optional<QString> &myEmail = std::nullopt);

// Most recently met first.
std::vector<Person> build(const std::vector<MeetingRecord> &meetings, const std::vector<WorkItem> &tasks,
                          const UserProfile &profile, const std::optional<QString> &myEmail = std::nullopt);
std::optional<Person> find(const QString &entry, const std::vector<Person> &people);
// People worth a look-up: those in meetings of the next 36 hours without a
// fresh note, then frequent ones with an old note or none.
std::vector<Person> toLookUp(const std::vector<Person> &people, const std::vector<PersonNote> &notes,
                             const std::vector<UpcomingMeeting> &upcoming, const UserProfile &profile,
                             const QDateTime &now, int limit);
// The agent prompt that gathers a person note; `known` is the org-chart line.
QString lookupPrompt(const Person &person, const std::vector<MeetingRecord> &meetings, const UserProfile &profile,
                     const std::optional<QString> &known = std::nullopt);

// Consumer mail domains, where an address says who the user is (isMe).
const QSet<QString> &personalDomains();
// Domains from which scheduling tools send invitations on someone's behalf.
const QSet<QString> &serviceDomains();

} // namespace PeopleIndex
} // namespace doduvadiv
