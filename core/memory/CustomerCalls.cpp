/*
 * Groups meetings by the e-mail domain of their outside attendees and derives figures about each
 * such company from the meeting dates. companies builds the groups and sorts their dates newest
 * first; status, cadenceDays and weeklyCounts then work on that result without going back to the
 * records. cadenceDays depends on that date order, and status on the lastMeeting taken from it.
 * The current time is passed in by the caller, so the same input gives the same answer.
 */
#include "memory/CustomerCalls.h"

#include "base/Text.h"
#include "calendar/MeetingKind.h"
#include "memory/PeopleIndex.h"
#include "records/MeetingRecord.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace doduvadiv {

namespace {

// The domain of an address: exactly one non-empty piece on each side of the
// at-signs, and a "." in the second.
std::optional<QString> domainOf(const QString &address) {
    const QStringList pieces = address.toLower().split(QLatin1Char('@'), Qt::SkipEmptyParts);
    if (pieces.size() != 2 || !pieces[1].contains(QLatin1Char('.')))
        return std::nullopt;
    return pieces[1];
}

QCollator byName() {
    QCollator collator; // the current locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Both are in seconds, so the millisecond differences of msecsTo are divided by 1000 before these
// are applied.
constexpr double day = 86400.0, week = 604800.0;

} // namespace

std::vector<CustomerCalls::Company> CustomerCalls::companies(const std::vector<MeetingRecord> &meetings,
                                                             const QStringList &ownEmails,
                                                             const QStringList &teamEmails) {
    QSet<QString> internal;
    for (const QStringList *list : {&ownEmails, &teamEmails})
        for (const QString &a : *list)
            if (const auto d = domainOf(a))
                internal.insert(*d);
    const QSet<QString> &personal = MeetingKind::personalDomains();

    struct Grouping {
        QHash<QString, QString> names;               // e-mail → first name seen
        // These point into the caller's vector, which must stay unchanged until the ids and dates
        // have been copied out below.
        std::vector<const MeetingRecord *> meetings; // in the given order
    };
    QHash<QString, Grouping> byDomain;
    // The domains already credited with the current meeting. Three attendees from one company add
    // three names but the meeting only once, which keeps the dates free of duplicates that would
    // distort the cadence.
    QSet<QString> credited;
    for (const MeetingRecord &m : meetings) {
        if (m.personal.value_or(false) || m.app == QLatin1String("sample"))
            continue;
        credited.clear();
        for (const QString &entry : m.attendees) {
            const PeopleIndex::Attendee a = PeopleIndex::parse(entry);
            if (!a.email)
                continue;
            const auto domain = domainOf(*a.email);
            // An entry skipped here adds neither a contact nor a meeting, so a meeting whose only
            // outside entry is a group address counts for no company.
            if (!domain || internal.contains(*domain) || personal.contains(*domain) ||
                PeopleIndex::isGroup(a.name, a.email))
                continue;
            Grouping &g = byDomain[*domain];
            if (!g.names.contains(*a.email))
                g.names.insert(*a.email, a.name);
            if (!credited.contains(*domain)) {
                credited.insert(*domain);
                g.meetings.push_back(&m);
            }
        }
    }

    const QCollator collator = byName();
    std::vector<Company> out;
    out.reserve(byDomain.size());
    for (auto it = byDomain.begin(); it != byDomain.end(); ++it) {
        Grouping &g = it.value();
        // Newest first is what lastMeeting and cadenceDays rely on. Meetings with the same start
        // keep the order they were given in.
        std::stable_sort(g.meetings.begin(), g.meetings.end(),
                         [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt > b->startedAt; });
        Company c;
        c.domain = it.key();
        for (const MeetingRecord *meeting : g.meetings) {
            c.meetingIDs.append(meeting->id);
            c.meetingDates.append(meeting->startedAt);
        }
        c.lastMeeting = c.meetingDates.value(0); // a domain exists only through a meeting's attendee
        c.people.reserve(g.names.size());
        for (auto n = g.names.cbegin(); n != g.names.cend(); ++n)
            c.people.push_back(Contact{n.value(), n.key()});
        std::sort(c.people.begin(), c.people.end(),
                  [&](const Contact &a, const Contact &b) { return collator.compare(a.name, b.name) < 0; });
        out.push_back(std::move(c));
    }
    std::sort(out.begin(), out.end(), [](const Company &a, const Company &b) {
        // The domain breaks ties. It is unique in the list, so the result does not depend on the
        // order in which the hash was walked.
        if (a.lastMeeting != b.lastMeeting)
            return a.lastMeeting > b.lastMeeting;
        return a.domain < b.domain;
    });
    return out;
}

std::vector<std::pair<CustomerCalls::Contact, CustomerCalls::Company>>
CustomerCalls::contacts(const std::vector<Company> &companies) {
    // Each contact carries its own copy of the company, so the pairs stay valid after the given
    // list is gone.
    std::vector<std::pair<Contact, Company>> out;
    for (const Company &c : companies)
        for (const Contact &p : c.people)
            out.emplace_back(p, c);
    const QCollator collator = byName();
    // Stable, so contacts whose names compare equal stay in the order of their companies.
    std::stable_sort(out.begin(), out.end(),
                     [&](const auto &a, const auto &b) { return collator.compare(a.first.name, b.first.name) < 0; });
    return out;
}

QString CustomerCalls::name(const QString &domain) {
    static const QSet<QString> secondLevel = {"co", "com", "net", "org", "gov", "ac", "edu"};
    QStringList pieces = domain.toLower().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // For mail.acme-labs.co.uk the piece before the last is co, so two pieces go, and the last one
    // left, acme-labs, becomes "Acme Labs". The test for three pieces keeps co.uk from losing
    // everything; it becomes "Co".
    if (pieces.size() >= 3 && secondLevel.contains(pieces[pieces.size() - 2]))
        pieces.resize(pieces.size() - 2);
    else if (pieces.size() >= 2)
        pieces.removeLast();
    const QString label = pieces.isEmpty() ? domain : pieces.last();
    QStringList words = label.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    for (QString &w : words) {
        const QString first = Text::prefix(w, 1);
        w = first.toUpper() + w.mid(first.size());
    }
    return words.join(QLatin1Char(' '));
}

CustomerCalls::Company::Status CustomerCalls::Company::status(const QDateTime &now) const {
    // Fractions of a day count: exactly 21 days is still Active and 21.5 is Cooling. A last
    // meeting after `now` gives a negative number and is Active.
    const double days = double(lastMeeting.msecsTo(now)) / 1000.0 / day;
    if (days <= 21)
        return Status::Active;
    if (days <= 60)
        return Status::Cooling;
    return Status::Dormant;
}

std::optional<int> CustomerCalls::Company::cadenceDays() const {
    if (meetingDates.size() < 3)
        return std::nullopt;
    // The dates run newest to oldest, so going from last to first gives a positive span. Meetings
    // on days 0, 10 and 25 span 25 days over two gaps; 12.5 rounds to 13.
    const double span = double(meetingDates.last().msecsTo(meetingDates.first())) / 1000.0 / day;
    const double spacing = std::round(span / double(meetingDates.size() - 1));
    // Several meetings within one day would round to 0, so the result is held at 1 or more.
    return std::max(1, int(spacing));
}

QList<int> CustomerCalls::Company::weeklyCounts(int weeks, const QDateTime &now) const {
    if (weeks <= 0)
        return {};
    QList<int> counts(weeks, 0);
    for (const QDateTime &d : meetingDates) {
        // Weeks are counted back from `now`, not from calendar weeks, and the newest is the last
        // slot. With 4 weeks, a meeting 10 days ago has age 1 and goes to index 2. Truncation goes
        // towards zero, so a meeting less than a week ahead still counts in the newest slot, while
        // later ones are dropped.
        const double age = std::trunc(double(d.msecsTo(now)) / 1000.0 / week);
        if (age >= 0 && age < weeks)
            ++counts[qsizetype(weeks - 1 - qsizetype(age))];
    }
    return counts;
}

QString CustomerCalls::Company::rawValue(Status status) {
    switch (status) {
    case Status::Active:
        return QStringLiteral("active");
    case Status::Cooling:
        return QStringLiteral("cooling");
    case Status::Dormant:
        break;
    }
    return QStringLiteral("dormant");
}

std::optional<CustomerCalls::Company::Status> CustomerCalls::Company::statusFrom(const QString &raw) {
    // The match is exact, so "Active" with a capital gives nothing.
    for (Status s : allStatuses())
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

const QList<CustomerCalls::Company::Status> &CustomerCalls::Company::allStatuses() {
    // statusFrom recognises only what is listed here, so a new status must be added to this list
    // as well as to rawValue.
    static const QList<Status> all = {Status::Active, Status::Cooling, Status::Dormant};
    return all;
}

} // namespace doduvadiv
