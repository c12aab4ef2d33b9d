#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace doduvadiv {

// Outside organisations the user meets, grouped by the e-mail domain of
// meeting attendees. Only the records so far; the grouping and the figures
// per company come with the accounts work.
struct CustomerCalls {
    struct Contact {
        QString name;
        QString email; // lower-case; the contact's identity in lists
        bool operator==(const Contact &) const = default;
    };

    struct Company {
        QString domain; // lower-case; the company's identity in lists
        std::vector<Contact> people;
        QStringList meetingIDs;        // newest first
        QDateTime lastMeeting;         // start of the newest meeting
        QList<QDateTime> meetingDates; // newest first, parallel to meetingIDs

        // One of the made-up companies of the accounts screen (defined with
        // the sample tables, records/SampleAccounts.cpp).
        bool isSample() const;
        bool operator==(const Company &) const = default;
    };
};

inline size_t qHash(const CustomerCalls::Contact &c, size_t seed = 0) { return qHashMulti(seed, c.name, c.email); }

} // namespace doduvadiv
