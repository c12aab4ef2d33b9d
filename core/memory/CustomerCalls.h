#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;

// Outside organisations the user meets, grouped by the e-mail domain of
// meeting attendees, and the figures shown per company. Nothing is stored:
// pure functions of the meetings, usable on any thread.
struct CustomerCalls {
    struct Contact {
        QString name;
        QString email; // lower-case; the contact's identity in lists
        bool operator==(const Contact &) const = default;
    };

    struct Company {
        enum class Status { Active, Cooling, Dormant };

        QString domain; // lower-case; the company's identity in lists
        std::vector<Contact> people;
        QStringList meetingIDs;        // newest first
        QDateTime lastMeeting;         // start of the newest meeting
        QList<QDateTime> meetingDates; // newest first, parallel to meetingIDs

        QString name() const { return CustomerCalls::name(domain); }
        qsizetype meetingCount() const { return meetingIDs.size(); }
        QDateTime firstMeeting() const { return meetingDates.isEmpty() ? lastMeeting : meetingDates.last(); }
        // Active up to 21 days after the last meeting, cooling up to 60, then dormant.
        Status status(const QDateTime &now) const;
        // The usual spacing of the meetings in whole days; absent below 3 meetings.
        std::optional<int> cadenceDays() const;
        // Meetings per week, oldest week first, the last 7 days last.
        QList<int> weeklyCounts(int weeks, const QDateTime &now) const;

        // "active", "cooling", "dormant"
        static QString rawValue(Status status);
        static std::optional<Status> statusFrom(const QString &raw);
        static const QList<Status> &allStatuses();

        // One of the made-up companies of the accounts screen (defined with
        // the sample tables, memory/SampleAccounts.cpp).
        bool isSample() const;
        bool operator==(const Company &) const = default;
    };

    // Companies from the outside attendees of the meetings (not personal, not
    // the sample), newest last meeting first. Addresses at the user's own or
    // team members' domains, personal mail providers and group addresses are left out.
    static std::vector<Company> companies(const std::vector<MeetingRecord> &meetings, const QStringList &ownEmails,
                                          const QStringList &teamEmails);
    // Every contact with its company, by name.
    static std::vector<std::pair<Contact, Company>> contacts(const std::vector<Company> &companies);
    // "acme-labs.co.uk" → "Acme Labs".
    static QString name(const QString &domain);
};

inline size_t qHash(const CustomerCalls::Contact &c, size_t seed = 0) { return qHashMulti(seed, c.name, c.email); }

} // namespace doduvadiv
