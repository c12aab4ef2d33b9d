/*
 * Produces demo customer companies, shared recaps, automation rules with one run, and guides.
 * Apart from customerCompanies, which fills its structs directly, the functions write a
 * QJsonObject and pass it to decode, so keys and value types must be those the target type reads.
 * Times count back from the caller's now, except a guide link's expiry, which lies ahead. The
 * detail helpers format dates, ids and people for that JSON.
 */
#include "demo/DemoServerRecords.h"

#include "base/JSON.h"
#include "demo/DemoCast.h"
#include "demo/DemoDecode.h"

#include <QJsonArray>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace doduvadiv::Demo {

using namespace DemoCast;
using namespace detail;

namespace detail {

// qFatal logs the reason and the JSON text and then ends the process, so a caller can't carry on
// with a half-filled record. The text is printed as a C string and stops at its first zero byte.
void undecodable(const QByteArray &text, const QString &why) {
    qFatal("demo record does not decode (%s): %s", qPrintable(why), text.constData());
}

// A positive count goes into the past: 10,800 gives three hours before now.
QString isoBefore(const QDateTime &now, qint64 seconds) { return JSON::formatDate(now.addSecs(-seconds)); }

// Pads to 16 lower-case hex digits, so 1 becomes 0000000000000001 and 10 becomes 000000000000000a.
QString hex16(qint64 value) { return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0')); }

QJsonObject teammate(const Person &person) {
    return {{QStringLiteral("email"), teamEmail(person)}, {QStringLiteral("name"), person.full()}};
}

} // namespace detail

namespace {

constexpr double day = 86400.0;

// Accepts part days: 0.2 × 86,400 × 1,000 is 17,280,000 ms, or 4 hours 48 minutes. The product is
// rounded before the cast because it may land just under a whole number, and a bare cast would
// then lose a millisecond.
QDateTime daysBefore(const QDateTime &now, double days) { return now.addMSecs(-qint64(std::llround(days * day * 1000))); }

} // namespace

std::vector<CustomerCalls::Company> customerCompanies(const std::vector<MeetingRecord> &meetings,
                                                      const QDateTime &now) {
    struct Row {
        int meetings;
        double days;
    };
    // Each row gives a number of meetings and how many days ago the latest was. Rows pair with
    // customers by position and the loop stops at the shorter list, so an eighth customer would
    // need a row of its own to appear.
    static constexpr Row rows[] = {{6, 0.2}, {4, 2}, {3, 9}, {2, 27}, {1, 41}, {2, 76}, {1, 120}};

    std::vector<const MeetingRecord *> newest;
    for (const MeetingRecord &m : meetings)
        newest.push_back(&m);
    // Sorting pointers leaves the caller's vector untouched and copies no records. The stable sort
    // keeps meetings with equal start times in their given order, so the ids picked below don't
    // vary between runs.
    std::stable_sort(newest.begin(), newest.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt > b->startedAt; });
    const qsizetype m = qsizetype(newest.size());

    std::vector<CustomerCalls::Company> companies;
    const std::vector<Customer> &list = customers();
    for (std::size_t i = 0; i < list.size() && i < std::size(rows); ++i) {
        const Row &row = rows[i];
        CustomerCalls::Company company;
        company.domain = list[i].domain;
        for (const Person &p : list[i].contacts)
            company.people.push_back({p.full(), p.email(list[i].domain)});
        // Each company starts at its own place in the sorted list and wraps round. With 3 stored
        // meetings and i = 1, the row of 4 takes places 1, 2 and 0, and k = 3 adds no id. With
        // none stored, the k < m test also keeps the remainder from dividing by zero.
        for (int k = 0; k < row.meetings; ++k) {
            // Each stored meeting once: a week shorter than the row lists fewer.
            if (k < m)
                company.meetingIDs << newest[std::size_t((qsizetype(i) + k) % m)]->id;
            // Dates come from the row, not from the stored meetings, so there can be more dates
            // than ids. The gap widens with i: 9 days for the first company (0.2, 9.2, 18.2 and
            // on), 12 for the second (2, 14, 26, 38).
            company.meetingDates << daysBefore(now, row.days + k * (3.0 * double(i) + 9));
        }
        company.lastMeeting = daysBefore(now, row.days);
        companies.push_back(std::move(company));
    }
    return companies;
}

// The rows run newest first, from 3 to 140 hours ago, and are numbered from 1 in that order to
// make their ids.
std::vector<Shares::Listed> recaps(const QDateTime &now) {
    struct Row {
        QString title;
        const Person *owner;
        qint64 hours;
        bool withTranscript;
    };
    const Row rows[] = {
        {migrationProject + QStringLiteral(" cutover review"), &rollbackOwner, 3, true},
        {QStringLiteral("Weekly product sync"), &migrationEngineer, 26, false},
        {QStringLiteral("Customer call: ") + largestCustomer().name + QStringLiteral(" renewal"), &dashboardEngineer, 30,
         false},
        {QStringLiteral("Platform standup"), &standupHost, 50, false},
        {QStringLiteral("Design review: onboarding"), &migrationEngineer, 75, true},
        {QStringLiteral("Pricing workshop"), &rollbackOwner, 140, false},
    };
    std::vector<Shares::Listed> listed;
    qint64 number = 0;
    for (const Row &row : rows) {
        // The mine flag compares addresses, not names, so a row must point at the cast object
        // itself and not at a copy. Only the Platform standup row matches.
        const QJsonObject object{
            {QStringLiteral("id"), hex16(++number)},
            {QStringLiteral("title"), row.title},
            {QStringLiteral("startedAt"), isoBefore(now, row.hours * 3600)},
            {QStringLiteral("withTranscript"), row.withTranscript},
            {QStringLiteral("owner"), teammate(*row.owner)},
            {QStringLiteral("mine"), row.owner == &standupHost},
        };
        listed.push_back(decode<Shares::Listed>(object));
    }
    return listed;
}

// The run's rule field holds r1, the id of the Slack rule. Its subject and its 10,800 seconds
// match the first row of recaps, so it reads as the post made when that recap was shared.
TeamTools::Rules rules(const QDateTime &now) {
    const QJsonObject slack{{QStringLiteral("id"), QStringLiteral("r1")},
                            {QStringLiteral("trigger"), QStringLiteral("recap_shared")},
                            {QStringLiteral("action"), QStringLiteral("slack_post")},
                            {QStringLiteral("options"), QJsonObject{{QStringLiteral("channel"), QStringLiteral("#platform")}}},
                            {QStringLiteral("enabled"), true}};
    const QJsonObject linear{{QStringLiteral("id"), QStringLiteral("r2")},
                             {QStringLiteral("trigger"), QStringLiteral("item_assigned")},
                             {QStringLiteral("action"), QStringLiteral("linear_issue")},
                             {QStringLiteral("options"), QJsonObject{{QStringLiteral("team"), QStringLiteral("t")},
                                                                     {QStringLiteral("teamName"), QStringLiteral("Platform (PLT)")}}},
                             {QStringLiteral("enabled"), true}};
    const QJsonObject run{{QStringLiteral("id"), QStringLiteral("x")},
                          {QStringLiteral("rule"), QStringLiteral("r1")},
                          {QStringLiteral("subject"), migrationProject + QStringLiteral(" cutover review")},
                          {QStringLiteral("ok"), true},
                          {QStringLiteral("detail"), QString()},
                          {QStringLiteral("created"), isoBefore(now, 10800)}};
    return decode<TeamTools::Rules>(
        QJsonObject{{QStringLiteral("rules"), QJsonArray{slack, linear}}, {QStringLiteral("runs"), QJsonArray{run}}});
}

// linkExpires is a number of milliseconds since the epoch, while updated is date text. Adding
// 2,160,000 seconds puts the expiry 25 days after now; 72,000 seconds puts the last update 20
// hours before it.
std::vector<TeamTools::Guide> guides(const QDateTime &now) {
    const QJsonObject welcome{
        {QStringLiteral("id"), welcomeGuideID},
        {QStringLiteral("title"), QStringLiteral("Welcome to ") + company},
        {QStringLiteral("preview"), company + QStringLiteral(" builds the payments platform behind ") +
                                        largestCustomer().name + QStringLiteral(" and 40 other merchants.")},
        {QStringLiteral("updated"), isoBefore(now, 72000)},
        {QStringLiteral("addedBy"), teammate(standupHost)},
        {QStringLiteral("updatedBy"), teammate(rollbackOwner)},
        {QStringLiteral("canDelete"), true},
        {QStringLiteral("hasLink"), true},
        {QStringLiteral("linkExpires"), (double(now.toMSecsSinceEpoch()) / 1000.0 + 2160000.0) * 1000.0},
    };
    // Leaves out hasLink and linkExpires, so Guide has to decode without those two keys.
    const QJsonObject sales{
        {QStringLiteral("id"), salesGuideID},
        {QStringLiteral("title"), QStringLiteral("Sales onboarding: merchant accounts")},
        {QStringLiteral("preview"), QStringLiteral("How we run renewals, who owns each merchant and the numbers to know "
                                                   "before your first call.")},
        {QStringLiteral("updated"), isoBefore(now, 324000)},
        {QStringLiteral("addedBy"), teammate(dashboardEngineer)},
        {QStringLiteral("updatedBy"), teammate(dashboardEngineer)},
        {QStringLiteral("canDelete"), false},
    };
    return {decode<TeamTools::Guide>(welcome), decode<TeamTools::Guide>(sales)};
}

} // namespace doduvadiv::Demo
