/*
 * Builds made-up customer companies from one constant table and answers questions about them by
 * domain. companies() turns each row into a company whose meeting dates count back from the given
 * time; timeline() later finds the row again through the company's domain and pairs its titles
 * with those dates by position. That pairing holds only while a row's meetings and the company's
 * dates keep the same order. The table and the domain set are built once, on first use.
 */
#include "memory/SampleAccounts.h"

#include "base/JSON.h"

#include <algorithm>

namespace doduvadiv {

namespace {

struct SamplePerson {
    const char *name;
    const char *local; // e-mail local part
};

struct Meeting {
    // A distance rather than a date: companies() subtracts it from the time it is given, so the
    // samples don't age.
    int daysAgo;
    const char *title;
    const char *summary;
};

struct Row {
    const char *domain;
    std::vector<SamplePerson> people;
    std::vector<Meeting> meetings; // newest first
};

const std::vector<Row> &rows() {
    // Static because rowFor() returns pointers into this table, which must stay valid after the
    // call.
    static const std::vector<Row> table = {
        {"quillmoor.example",
         {{"Elin Marsh", "elin.marsh"}, {"Dario Pell", "dario"}},
         {
             {2, "Quillmoor quarterly business review",
              "They want usage reports per team before the renewal and asked about volume pricing."},
             {9, "Quillmoor pricing follow-up", "Finance asked for a three-year quote with a cap on seat growth."},
             {16, "Quillmoor security review",
              "Their security team wants single sign-on enforced for everyone and a summary of the latest penetration test."},
             {30, "Quillmoor SSO setup", "IT connected their identity provider; two admins still need the right roles."},
             {44, "Quillmoor onboarding", "Elin's team started with two pilot groups and wants a training session for managers."},
             {58, "Quillmoor kickoff",
              "They agreed on the pilot's goals: faster handovers between shifts and fewer status meetings."},
         }},
        {"brackenfield-labs.example",
         {{"Hana Okafor", "hana"}},
         {
             {5, "Brackenfield Labs renewal check-in", "Hana is happy with adoption and wants to add the support team at renewal."},
             {19, "Brackenfield Labs integration review", "They need the ticketing integration to sync priority fields both ways."},
             {33, "Brackenfield Labs kickoff", "They want to replace the spreadsheets that track lab equipment requests."},
         }},
        {"osterly-health.example",
         {{"Lukas Brenner", "lukas.brenner"}, {"Mei Tanaka", "mei"}},
         {
             {34, "Osterly Health security questionnaire",
              "Lukas asked for a data processing agreement and where customer data is stored."},
             {52, "Osterly Health discovery call", "Mei walked through their intake process and the scheduling bottlenecks."},
         }},
        {"vantorra.example",
         {{"Ravi Castellan", "ravi"}},
         {
             {76, "Vantorra pricing follow-up", "Ravi paused the evaluation until the next budget cycle but wants to stay in touch."},
             {103, "Vantorra intro call", "Ravi is looking for one place for supplier meeting notes across three plants."},
         }},
    };
    return table;
}

// Scans for an exact, case-sensitive match, the same rule as the set lookup behind isSample().
// Null means the domain is not a sample one.
const Row *rowFor(const QString &domain) {
    for (const Row &r : rows())
        if (QLatin1StringView(r.domain) == domain)
            return &r;
    return nullptr;
}

} // namespace

// Converting to UTC first makes the fixed +0000 true and keeps the id the same in every time zone.
// Milliseconds are dropped, so dates within the same second give the same text.
QString SampleAccounts::Entry::id() const {
    // The date as "2026-03-02 09:15:07 +0000".
    return title + date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

bool CustomerCalls::Company::isSample() const { return SampleAccounts::isSample(*this); }

const QSet<QString> &SampleAccounts::domains() {
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const Row &r : rows())
            s.insert(QString::fromLatin1(r.domain));
        return s;
    }();
    return set;
}

std::vector<CustomerCalls::Company> SampleAccounts::companies(const QDateTime &now) {
    std::vector<CustomerCalls::Company> out;
    for (const Row &r : rows()) {
        CustomerCalls::Company c;
        c.domain = QString::fromLatin1(r.domain);
        for (const SamplePerson &p : r.people)
            c.people.push_back(CustomerCalls::Contact{QString::fromUtf8(p.name), QString::fromLatin1(p.local) + QLatin1Char('@') + c.domain});
        for (const Meeting &m : r.meetings) {
            // Goes back in steps of 86400 seconds, so 2 days ago is 172800 seconds before now. The
            // id added next keeps both lists equally long, with one index for one meeting.
            c.meetingDates.push_back(now.addSecs(-qint64(m.daysAgo) * 86400));
            c.meetingIDs.push_back(JSON::newUUID());
        }
        // The front date is the latest because rows start with the newest meeting, such as 2 days
        // ago before 58. front() needs an element, so a row must have at least one meeting.
        c.lastMeeting = c.meetingDates.front();
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<SampleAccounts::Entry> SampleAccounts::timeline(const CustomerCalls::Company &company) {
    std::vector<Entry> out;
    const Row *row = rowFor(company.domain);
    if (!row)
        return out;
    // The shorter list decides, so neither index runs past its end. With three meetings in the row
    // and two dates in the company, the two newest titles are returned.
    const size_t n = std::min(row->meetings.size(), size_t(company.meetingDates.size()));
    for (size_t i = 0; i < n; ++i)
        out.push_back(Entry{QString::fromUtf8(row->meetings[i].title), company.meetingDates.at(qsizetype(i)),
                            QString::fromUtf8(row->meetings[i].summary)});
    return out;
}

} // namespace doduvadiv
