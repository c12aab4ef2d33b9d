/*
 * Turns fixed tables and a shared cast of people into the records of one team workspace.
 * Server-style records are assembled as a QJsonObject and handed to decode<T>, so their keys have
 * to be the ones the decoder reads; the org chart and the upcoming meetings are filled in
 * directly, and the guides come from guides(). No state is kept between calls, and whatever
 * depends on time is derived from the `now` passed in. The functions can be called in any order,
 * but their records repeat the same ids, addresses, roles and counts, so a change to one has to be
 * carried through the others.
 */
#include "demo/DemoTeam.h"

#include "demo/DemoCast.h"
#include "demo/DemoDecode.h"
#include "demo/DemoServerRecords.h"
#include "demo/DemoTime.h"

#include <QJsonArray>

namespace doduvadiv::Demo {

using namespace DemoCast;
using namespace detail;

namespace {

// Builds one entry of openTeam's member list. The address comes from teamEmail, as in teamOrgChart
// and teamReport, so a person has the same address in all three. `you` marks the signed-in account
// and is true for one entry only.
QJsonObject memberJson(const Person &person, const QString &role, bool you) {
    return {{QStringLiteral("email"), teamEmail(person)},
            {QStringLiteral("name"), person.full()},
            {QStringLiteral("role"), role},
            {QStringLiteral("you"), you}};
}

// Gives the mailbox form, full name followed by the address in angle brackets, because an upcoming
// meeting holds each attendee as a single string.
QString attendee(const Person &person) {
    return person.full() + QStringLiteral(" <") + teamEmail(person) + QLatin1Char('>');
}

// Shared by inbox and assigned, which both point at share hex16(1): one function keeps the title
// the same wherever that share is named.
QString cutoverReview() { return migrationProject + QStringLiteral(" cutover review"); }

} // namespace

QString teamWorkspaceName() { return company; }
// Has to be the person openTeam marks with `you`; otherwise the account and the workspace's own
// member entry would disagree.
QString teamAccountEmail() { return teamEmail(standupHost); }

Teams::Overview teams() {
    // Here "members" is a plain count, while openTeam sends the list itself under the same key.
    // The 6 is typed by hand and must follow the number of entries there, and the role must stay
    // that of the standup host.
    const QJsonObject workspace{{QStringLiteral("id"), teamWorkspaceID},
                                {QStringLiteral("name"), company},
                                {QStringLiteral("role"), QStringLiteral("admin")},
                                {QStringLiteral("members"), 6}};
    // The empty arrays are written out, so the decoder finds both keys with nothing in them
    // instead of finding them absent.
    return decode<Teams::Overview>(QJsonObject{{QStringLiteral("workspaces"), QJsonArray{workspace}},
                                               {QStringLiteral("invites"), QJsonArray()},
                                               {QStringLiteral("joinable"), QJsonArray()}});
}

Teams::Workspace openTeam() {
    const QString member = QStringLiteral("member");
    // Six people, the number teams and teamReport also state. The roles are repeated in
    // teamReport's rows, so a promotion here needs the same edit there.
    const QJsonArray members{
        memberJson(standupHost, QStringLiteral("admin"), true),
        memberJson(rollbackOwner, QStringLiteral("owner"), false),
        memberJson(migrationEngineer, member, false),
        memberJson(dashboardEngineer, member, false),
        memberJson(platformEngineer, member, false),
        memberJson(accountExecutive, member, false),
    };
    return decode<Teams::Workspace>(QJsonObject{{QStringLiteral("id"), teamWorkspaceID},
                                                {QStringLiteral("name"), company},
                                                {QStringLiteral("role"), QStringLiteral("admin")},
                                                {QStringLiteral("domain"), companyDomain},
                                                {QStringLiteral("domainJoin"), QStringLiteral("request")},
                                                {QStringLiteral("members"), members}});
}

// Two notices, newest first: the mention is one hour old (3600 s) and the comment five hours old
// (18000 s). Both ages count back from `now`, so the notices keep their age whenever the demo is
// opened.
Discussion::Inbox inbox(const QDateTime &now) {
    const QJsonObject mention{
        {QStringLiteral("id"), QStringLiteral("n1")},
        {QStringLiteral("kind"), QStringLiteral("mention")},
        {QStringLiteral("shareId"), hex16(1)},
        {QStringLiteral("title"), cutoverReview()},
        {QStringLiteral("workspace"), teamWorkspaceID},
        {QStringLiteral("actor"), teammate(rollbackOwner)},
        {QStringLiteral("text"), QLatin1Char('@') + standupHost.full() +
                                     QStringLiteral(" can you confirm the cutover date with finance?")},
        {QStringLiteral("created"), isoBefore(now, 3600)},
        {QStringLiteral("read"), false},
    };
    const QJsonObject comment{
        {QStringLiteral("id"), QStringLiteral("n2")},
        {QStringLiteral("kind"), QStringLiteral("comment")},
        {QStringLiteral("shareId"), hex16(2)},
        {QStringLiteral("title"), QStringLiteral("Weekly product sync")},
        {QStringLiteral("workspace"), teamWorkspaceID},
        {QStringLiteral("actor"), teammate(migrationEngineer)},
        {QStringLiteral("text"), QStringLiteral("Added the rollback runbook link to the notes.")},
        {QStringLiteral("created"), isoBefore(now, 18000)},
        {QStringLiteral("read"), true},
    };
    // "unread" is a separate number and is not counted from the notices here. It is 1 because only
    // the mention has "read" false; flipping a flag above means changing it too.
    return decode<Discussion::Inbox>(QJsonObject{{QStringLiteral("notifications"), QJsonArray{mention, comment}},
                                                 {QStringLiteral("unread"), 1},
                                                 {QStringLiteral("emails"), true}});
}

// One open item on the same share as the mention in inbox, from the same teammate and about the
// same request, so the two tell one story.
std::vector<Discussion::Assigned> assigned() {
    const QJsonObject item{
        {QStringLiteral("shareId"), hex16(1)},
        {QStringLiteral("title"), cutoverReview()},
        {QStringLiteral("workspace"), teamWorkspaceID},
        {QStringLiteral("item"), standupHost.first + QStringLiteral(": confirm the cutover date with finance by Thursday")},
        {QStringLiteral("done"), false},
        {QStringLiteral("assignedBy"), teammate(rollbackOwner)},
    };
    return {decode<Discussion::Assigned>(item)};
}

std::vector<TeamTools::Term> teamGlossary() {
    // The pairs are term and meaning. Names from the cast are used where there is one, so the
    // glossary follows a renamed project or customer. The row count is repeated as "terms" in
    // teamReport's totals.
    const std::pair<QString, QString> rows[] = {
        {migrationProject, QStringLiteral("The new double-entry ledger")},
        {oldLedger, QStringLiteral("The old ledger, retired after the cutover")},
        {QStringLiteral("Dual-write"), QStringLiteral("Writing to both ledgers until the cutover")},
        {QStringLiteral("Drift"), QStringLiteral("Differences the reconciliation report finds")},
        {largestCustomer().name, QStringLiteral("Our largest merchant")},
        {QStringLiteral("PLT"), QStringLiteral("The Platform team's Linear key")},
        {QStringLiteral("Sprint 42"), QStringLiteral("The cutover sprint")},
    };
    std::vector<TeamTools::Term> terms;
    // Ids run up from 100 in row order, so the first term gets hex16(100), which ends in 64, and
    // the seventh hex16(106), which ends in 6a. Inserting a row in the middle shifts the ids of
    // those after it.
    qint64 id = 100;
    for (const auto &[term, meaning] : rows)
        terms.push_back(decode<TeamTools::Term>(QJsonObject{{QStringLiteral("id"), hex16(id++)},
                                                           {QStringLiteral("term"), term},
                                                           {QStringLiteral("meaning"), meaning},
                                                           {QStringLiteral("addedBy"), teammate(rollbackOwner)},
                                                           {QStringLiteral("updatedBy"), teammate(rollbackOwner)},
                                                           {QStringLiteral("canDelete"), true}}));
    return terms;
}

std::vector<TeamTools::Guide> teamGuides(const QDateTime &now, const std::optional<QString> &scene) {
    std::vector<TeamTools::Guide> list = guides(now);
    // An empty optional never equals the scene name, so without a scene the full list is returned.
    // The empty check is needed because erasing begin() of an empty vector is undefined.
    if (scene == QStringLiteral("guide-writing") && !list.empty())
        list.erase(list.begin());
    return list;
}

OrgChart teamOrgChart(const QDateTime &now) {
    // Reporting lines are stored as the manager's address, made with the same teamEmail call as
    // the manager's own entry, so the two match exactly. A null manager leaves managerEmail at its
    // default and makes the person the top of a line.
    const auto member = [](const Person &person, QString title, QString department, const Person *manager) {
        OrgChart::Member m;
        m.name = person.full();
        m.title = std::move(title);
        m.email = teamEmail(person);
        m.department = std::move(department);
        if (manager)
            m.managerEmail = teamEmail(*manager);
        return m;
    };
    const QString platform = QStringLiteral("Platform");
    const QString sales = QStringLiteral("Sales");
    // Platform is three levels deep: the platform engineer reports to the migration engineer, who
    // reports to the rollback owner. The finance lead stands alone and is in the chart without
    // being one of openTeam's six members.
    return OrgChart(
        {
            member(standupHost, QStringLiteral("Product Manager"), platform, &rollbackOwner),
            member(rollbackOwner, QStringLiteral("Head of Platform"), platform, nullptr),
            member(migrationEngineer, QStringLiteral("Staff Engineer"), platform, &rollbackOwner),
            member(dashboardEngineer, QStringLiteral("Account Lead"), sales, nullptr),
            member(platformEngineer, QStringLiteral("Engineer"), platform, &migrationEngineer),
            member(accountExecutive, QStringLiteral("Account Executive"), sales, &dashboardEngineer),
            member(financeLead, QStringLiteral("Finance Lead"), QStringLiteral("Finance"), nullptr),
        },
        QStringLiteral("Rippling"), now);
}

// Both meetings hang off one start time. `now` is converted to local time before its date is
// taken, since a UTC value can already be on another day. If tomorrow has no 15:00 at all, `now`
// itself becomes the start.
std::vector<UpcomingMeeting> teamUpcoming(const QDateTime &now) {
    // Tomorrow on the calendar, so a 23- or 25-hour day does not shift it.
    const QDateTime t = DemoTime::find(now.toLocalTime().date().addDays(1), QTime(15, 0)).value_or(now);
    UpcomingMeeting goNoGo;
    goNoGo.id = QStringLiteral("u1");
    goNoGo.title = migrationProject + QStringLiteral(" go/no-go");
    goNoGo.start = t;
    goNoGo.end = t.addSecs(1800);
    goNoGo.attendees = {attendee(rollbackOwner), attendee(migrationEngineer), attendee(financeLead)};
    goNoGo.calendar = QStringLiteral("Work");
    UpcomingMeeting qbr;
    qbr.id = QStringLiteral("u2");
    qbr.title = largestCustomer().name + QStringLiteral(" QBR prep");
    // Offsets are counted from the first start, not its end: with 15:00 as the start, 7200 s gives
    // 17:00 and 9000 s gives 17:30.
    qbr.start = t.addSecs(7200);
    qbr.end = t.addSecs(9000);
    qbr.attendees = {attendee(dashboardEngineer), attendee(accountExecutive)};
    qbr.calendar = QStringLiteral("Work");
    return {goNoGo, qbr};
}

TeamInsights::Report teamReport(const QDateTime &now) {
    constexpr qint64 minutesPerMeeting = 38;
    // One column per week, oldest first, and the three arrays must keep eight entries to match the
    // labels. The sums of `meetings` (246) and `shared` (53) reappear in the totals below.
    static constexpr qint64 meetings[] = {21, 26, 24, 31, 29, 35, 38, 42};
    static constexpr qint64 shared[] = {3, 5, 4, 7, 6, 8, 9, 11};
    static constexpr qint64 active[] = {4, 5, 5, 6, 5, 6, 6, 6};

    QStringList labels;
    // Counts down so that labels[0] is the week 49 days back and labels[7] the current one, the
    // same order as the arrays above.
    for (int k = 7; k >= 0; --k)
        labels << TeamInsights::weekStart(now.addSecs(-qint64(k) * 7 * 86400));
    QJsonArray weekly;
    for (int i = 0; i < 8; ++i)
        weekly.append(QJsonObject{{QStringLiteral("week"), labels[i]},
                                  {QStringLiteral("meetings"), meetings[i]},
                                  {QStringLiteral("minutes"), meetings[i] * minutesPerMeeting},
                                  {QStringLiteral("shared"), shared[i]},
                                  {QStringLiteral("comments"), shared[i] * 2},
                                  {QStringLiteral("activeMembers"), active[i]}});

    // Holds a pointer to the cast member, not a copy, so the "guides" column can recognise the
    // standup host by address. `hours` is how long ago the person was last active.
    struct Row {
        const Person *person;
        QString role;
        qint64 meetings, shared, comments, hours;
    };
    const QString member = QStringLiteral("member");
    // The meetings column adds up to 246 and the shared column to 53, the same as the weekly
    // arrays, so the two views of the report agree. The longest absence, 80 hours, is still under
    // four days.
    const Row rows[] = {
        {&rollbackOwner, QStringLiteral("owner"), 61, 14, 22, 1},
        {&standupHost, QStringLiteral("admin"), 54, 12, 18, 0},
        {&migrationEngineer, member, 47, 9, 15, 3},
        {&dashboardEngineer, member, 44, 8, 9, 5},
        {&platformEngineer, member, 31, 6, 11, 26},
        {&accountExecutive, member, 9, 4, 2, 80},
    };
    QJsonArray members;
    // Minutes and action items are derived: the rollback owner's 61 meetings give 61 * 38 = 2318
    // minutes, and 14 shared give 17 action items with 14 done.
    for (const Row &row : rows)
        members.append(QJsonObject{{QStringLiteral("email"), teamEmail(*row.person)},
                                   {QStringLiteral("name"), row.person->full()},
                                   {QStringLiteral("role"), row.role},
                                   {QStringLiteral("lastActive"), isoBefore(now, row.hours * 3600)},
                                   {QStringLiteral("sharesMeetingCounts"), true},
                                   {QStringLiteral("meetings"), row.meetings},
                                   {QStringLiteral("minutes"), row.meetings * minutesPerMeeting},
                                   {QStringLiteral("shared"), row.shared},
                                   {QStringLiteral("comments"), row.comments},
                                   {QStringLiteral("guides"), row.person == &standupHost ? 1 : 0},
                                   {QStringLiteral("actionItems"), row.shared + 3},
                                   {QStringLiteral("actionItemsDone"), row.shared}});

    // Literals that must be recomputed when a table changes: 246 * 38 = 9348 minutes, 246 / 6 = 41
    // meetings per member, 53 * 2 = 106 comments from the weekly rows, and 53 + 6 * 3 = 71 action
    // items.
    const QJsonObject totals{{QStringLiteral("members"), 6},          {QStringLiteral("activeMembers"), 6},
                             {QStringLiteral("reportingMembers"), 6}, {QStringLiteral("meetings"), 246},
                             {QStringLiteral("minutes"), 9348},       {QStringLiteral("meetingsPerMember"), 41},
                             {QStringLiteral("shared"), 53},          {QStringLiteral("comments"), 106},
                             {QStringLiteral("guides"), 2},           {QStringLiteral("terms"), 7},
                             {QStringLiteral("actionItems"), 71},     {QStringLiteral("actionItemsDone"), 53}};
    return decode<TeamInsights::Report>(QJsonObject{{QStringLiteral("weeks"), 8},
                                                    {QStringLiteral("since"), labels.first()},
                                                    {QStringLiteral("totals"), totals},
                                                    {QStringLiteral("weekly"), weekly},
                                                    {QStringLiteral("members"), members}});
}

} // namespace doduvadiv::Demo
